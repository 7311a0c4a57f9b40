// What the XML handles share: one document per CXmlFile, referenced by the
// file and by every node and list handle taken from it.  pugixml holds the
// model.  pugixml has no parentless nodes, so an element made by CreateNode
// lives in a small document of its own until AppendChild attaches it.
// pugixml cannot move nodes between documents either: attaching copies the
// element's subtree into the target and moves every handle taken on the
// subtree over to the copy, so the handles keep addressing the same element
// and the small document goes away with its last handle.
#pragma once

#include "objects/xml.h"

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace velmo {

struct xml_document {
    pugi::xml_document tree;
    // The file the document was read from, as it was asked for; empty for a
    // text, a new document and the own document of a created element.  The
    // nodes of the document answer it to name their file in reports.
    std::string name;
    // Set on the own document of an element made by CreateNode until it is
    // attached.  Only such a document records the handles taken on it.
    bool detached = false;
    std::vector<std::weak_ptr<CXmlNode_Impl>> node_handles;
    std::vector<std::weak_ptr<CXmlNodeList_Impl>> list_handles;
};

class CXmlFile_Impl {
public:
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
// kept when it is an element's only child, other text exactly as written;
// the declaration, comments, processing instructions and the doctype are
// kept, so a document saved back keeps them.
inline constexpr unsigned parse_options = pugi::parse_default | pugi::parse_ws_pcdata_single |
                                          pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi |
                                          pugi::parse_doctype;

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
// A new element with the tag in a detached document of its own.
CXmlNode make_detached_element(const char* tag);
// Attaches the detached element `child` (the only top-level node of its
// document) as `parent`'s last child; false (nothing changed) when pugixml
// refuses.  Every handle on the child's subtree then refers to the copy.
bool attach(const CXmlNode_Impl& parent, CXmlNode_Impl& child);
CXmlNodeList make_list(const std::shared_ptr<xml_document>& document, const pugi::xml_node& context,
                       const std::string& xpath);

} // namespace xml_impl
} // namespace velmo
