// XPath selection for the XML handles: expression rewrites and evaluation.
#include "objects/xml/xml_impl.h"

#include "core/handles.h"
#include "kernel/log.h"

#include <cstdio>

namespace velmo::xml_impl {

std::string prepare_document_xpath(const char* xpath)
{
    const std::string text = xpath != nullptr ? xpath : "";
    // From the document a plain name is absolute: "Ini" is "/Ini".
    if (text.find("//") != std::string::npos || (!text.empty() && text[0] == '/'))
        return text;
    return "/" + text;
}

std::string prepare_element_xpath(const char* xpath)
{
    const std::string text = xpath != nullptr ? xpath : "";
    if (text.find("//") != std::string::npos || (!text.empty() && text[0] == '/'))
        return text;
    // "A/B" from an element is searched in the whole document (//A/B); a
    // plain name stays relative to the element.
    if (text.find('/') != std::string::npos)
        return "//" + text;
    return text;
}

bool select_elements(const pugi::xml_node& context, const std::string& xpath, std::vector<pugi::xml_node>& out,
                     bool first_only)
{
    out.clear();
    try {
        const pugi::xpath_query query(xpath.c_str());
        if (!query || query.return_type() != pugi::xpath_type_node_set)
            return false;
        if (!context)
            return true;
        pugi::xpath_node_set nodes = query.evaluate_node_set(context);
        nodes.sort();
        for (const pugi::xpath_node& node : nodes) {
            // Text, attribute and document nodes are never handed out.
            if (node.node().type() != pugi::node_element)
                continue;
            out.push_back(node.node());
            if (first_only)
                break;
        }
        return true;
    } catch (const pugi::xpath_exception&) {
        return false;
    }
}

void log_error(const std::string& text)
{
    if (kernel_log.is_available())
        kernel_log->Error("%s", text.c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace velmo::xml_impl
