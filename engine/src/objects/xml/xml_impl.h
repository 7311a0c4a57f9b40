// What the XML handles share: one document per CXmlFile, referenced by the
// file and by every node and list handle taken from it.  pugixml holds the
// model; elements made by CreateNode wait in a second document (pugixml has
// no parentless nodes) until AppendChild copies them into the tree.
#pragma once

#include "objects/xml.h"

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace velmo {

struct xml_document {
    pugi::xml_document tree;
    pugi::xml_document unlinked;
};

class CXmlFile_Impl {
public:
    std::string name;
    std::shared_ptr<xml_document> document = std::make_shared<xml_document>();
};

class CXmlNode_Impl {
public:
    std::shared_ptr<xml_document> document;
    pugi::xml_node element; // null: an invalid handle
};

class CXmlNodeList_Impl {
public:
    std::shared_ptr<xml_document> document;
    bool has_node_set = false;
    std::vector<pugi::xml_node> elements;
};

namespace xml_impl {

// The parse options every document is read with: whitespace-only text is
// kept when it is an element's only child, other text exactly as written.
inline constexpr unsigned parse_options = pugi::parse_default | pugi::parse_ws_pcdata_single;

// Evaluates a prepared expression from `context`.  Returns false when the
// result is not a node set (a number, a string, a boolean, an expression that
// does not compile); otherwise the selected elements in document order.
bool select_elements(const pugi::xml_node& context, const std::string& xpath, std::vector<pugi::xml_node>& out,
                     bool first_only);

// The expression rewrites of the two selection contexts.
std::string prepare_document_xpath(const char* xpath);
std::string prepare_element_xpath(const char* xpath);

// Error line to the log (stderr while there is no log).
void log_error(const std::string& text);

CXmlNode make_node(const std::shared_ptr<xml_document>& document, const pugi::xml_node& element);
CXmlNodeList make_list(const std::shared_ptr<xml_document>& document, const pugi::xml_node& context,
                       const std::string& xpath);

} // namespace xml_impl
} // namespace velmo
