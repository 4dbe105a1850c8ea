// GleaneryBox: the settings view; Return and Enter inside it start the export.
#pragma once

#include "AppKit/View.h"
#include "ExportHost/ExportPluginProtocol.h"

class Gleanery;

class GleaneryBox final : public AppKit::Box, public ExportHost::ExportPluginBoxProtocol {
public:
    /// Return, keypad Enter, line feed and form feed send clickExport to the plug-in and answer
    /// true; every other key goes to the base class.
    bool performKeyEquivalent(const AppKit::Event& event) override;
    bool setOutlet(std::string_view name, Foundation::Object* value) override;

private:
    Gleanery* mPlugin = nullptr;  // outlet, not owned
};
