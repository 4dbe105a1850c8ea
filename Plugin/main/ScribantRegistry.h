// The exporter registry: one exporter of each kind for the life of the process, found by Format.
#pragma once

#include <string>
#include <vector>

#include "Scribant/Scribant.h"

using ScribantList = std::vector<Scribant*>;

/// The five exporters in the order CSV, Tab, Plist, XHTML, JSON, built on the first call and kept until
/// the process ends; the same list at every call.
const ScribantList* GetScribants();
/// The registry's exporter of that Format, or none.
Scribant* GetScribant(Scribant::Format format);
/// The first exporter of list whose Format is format, or none; entries that are none are skipped.
Scribant* FindScribant(const ScribantList& list, Scribant::Format format);
/// Orders two exporters by description ignoring case (negative, zero or positive); an exporter
/// without a description comes after those that have one. context is not used.
int sortExportersByDescription(const Scribant* a, const Scribant* b, void* context);
/// What the format menu shows for exporter: its description, or without one its extension in capitals.
std::string ScribantMenuTitle(const Scribant& exporter);
