// The exporter registry: the five exporters as function-local statics, and the order of the menu.
#include "ScribantRegistry.h"

#include "Foundation/UTF8.h"
#include "Scribant/CSVScribant.h"
#include "Scribant/JSONScribant.h"
#include "Scribant/PlistScribant.h"
#include "Scribant/TabScribant.h"
#include "Scribant/XHTMLScribant.h"

const ScribantList* GetScribants() {
    // Built in this order and destroyed at exit in the reverse one; a constructor that throws is
    // tried again at the next call.
    static CSVScribant theCSVScribant;
    static TabScribant theTabScribant;
    static PlistScribant thePlistScribant;
    static XHTMLScribant theXHTMLScribant;
    static JSONScribant theJSONScribant;
    // Never freed, so that nothing run at exit finds it gone.
    static const ScribantList* const sScribantsArray =
        new ScribantList{&theCSVScribant, &theTabScribant, &thePlistScribant, &theXHTMLScribant, &theJSONScribant};
    return sScribantsArray;
}

Scribant* GetScribant(Scribant::Format format) { return FindScribant(*GetScribants(), format); }

Scribant* FindScribant(const ScribantList& list, Scribant::Format format) {
    for (Scribant* exporter : list) {
        if (exporter != nullptr && exporter->GetFormat() == format) return exporter;
    }
    return nullptr;
}

int sortExportersByDescription(const Scribant* a, const Scribant* b, void* context) {
    (void)context;
    const std::optional<std::string>& first = a->GetDescription();
    const std::optional<std::string>& second = b->GetDescription();
    if (first && second) return Foundation::UTF8::compareIgnoringCase(*first, *second);
    if (first) return -1;
    if (second) return 1;
    return Foundation::UTF8::compareIgnoringCase(a->GetExtension(), b->GetExtension());
}

std::string ScribantMenuTitle(const Scribant& exporter) {
    if (const std::optional<std::string>& description = exporter.GetDescription()) return *description;
    std::string title = exporter.GetExtension();
    for (char& c : title) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return title;
}
