// Reading dbconfig.xml with libxml2: database[@name] / dbactions / dbaction[@name] / statement.
#include "DigikamSchema.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <stdexcept>

namespace DigikamTest {
namespace {

// Takes SQL text out of digiKam's dbconfig.xml with XPath. Both queries parse the file anew
// through readSchemaFile and pass the tree to texts, which copies each match into a string, so
// results outlive the tree. No match is not an error inside texts; the callers turn it into an
// exception naming the file. The freers let unique_ptr release libxml2's objects even when an
// exception passes.
struct DocumentFreer {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct ContextFreer {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct ObjectFreer {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

std::unique_ptr<xmlDoc, DocumentFreer> readSchemaFile() {
    const std::string path = schemaFile();
    // NONET keeps libxml2 from fetching anything over the network while it parses.
    std::unique_ptr<xmlDoc, DocumentFreer> document(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING));
    if (!document) throw std::runtime_error(path + ": cannot read digiKam's schema (Debian package digikam-data)");
    return document;
}

std::vector<std::string> texts(xmlDoc* document, const std::string& expression) {
    std::unique_ptr<xmlXPathContext, ContextFreer> context(xmlXPathNewContext(document));
    std::unique_ptr<xmlXPathObject, ObjectFreer> found(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context.get()));
    std::vector<std::string> result;
    if (!found || !found->nodesetval) return result;
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
        // xmlNodeGetContent allocates a new string, which must go back through xmlFree once
        // copied. It also works on attribute nodes, so texts can serve @name expressions.
        xmlChar* content = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
        result.emplace_back(content ? reinterpret_cast<const char*>(content) : "");
        xmlFree(content);
    }
    return result;
}

}  // namespace

std::string schemaFile() {
    // A variable that is set but empty counts as unset.
    const char* path = std::getenv("GLEANERY_DIGIKAM_DBCONFIG");
    return path && *path ? path : "/usr/share/digikam/database/dbconfig.xml";
}

std::vector<std::string> creationStatements(Dialect dialect) {
    const auto document = readSchemaFile();
    const std::string database = dialect == Dialect::Sqlite ? "QSQLITE" : "QMYSQL";
    std::vector<std::string> statements;
    // Tables come first because indices and triggers refer to them.
    for (const char* action : {"CreateDB", "CreateIndices", "CreateTriggers"}) {
        auto found = texts(document.get(), "/databaseconfig/database[@name='" + database + "']/dbactions/dbaction[@name='" +
                                               action + "']/statement");
        if (found.empty()) throw std::runtime_error(schemaFile() + ": no " + database + " " + action + " statements");
        statements.insert(statements.end(), found.begin(), found.end());
    }
    return statements;
}

int schemaVersionOfFile() {
    const auto document = readSchemaFile();
    int newest = 0;
    static const std::regex update("UpdateSchemaFromV[0-9]+ToV([0-9]+)");
    for (const auto& name : texts(document.get(), "/databaseconfig/database[@name='QSQLITE']/dbactions/dbaction/@name")) {
        std::smatch match;
        // The whole name must match. UpdateSchemaFromV9ToV10 yields 10, compared as a number
        // because "9" would sort after "10" as text.
        if (std::regex_match(name, match, update)) newest = std::max(newest, std::stoi(match[1]));
    }
    if (newest == 0) throw std::runtime_error(schemaFile() + ": no schema update actions");
    return newest;
}

}  // namespace DigikamTest
