// Element handles: attribute getters with defaults, element text, setters,
// selections from the element and the two tree edits.
#include "objects/xml/xml_impl.h"

#include "core/assert.h"
#include "utils/convert.h"
#include "utils/parsers.h"

namespace velmo {

namespace {

// The attribute's text, or null when the element or the attribute is missing.
const char* attribute_text(const pugi::xml_node& element, const char* name)
{
    // A missing attribute gives null, so the getters fall back to their default. An attribute
    // written as name="" still counts as present, so its empty text is parsed or returned instead
    // of the default.
    if (!element || name == nullptr)
        return nullptr;
    const pugi::xml_attribute attribute = element.attribute(name);
    return attribute ? attribute.value() : nullptr;
}

// The element's text: its first child when that is a text node.
const char* element_text(const pugi::xml_node& element)
{
    // A null element has a null first child, which is neither text type, so it yields null. Only
    // the first child counts: with comments kept by the parse options, <a><!--c-->5</a> has no
    // text here.
    const pugi::xml_node child = element.first_child();
    if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
        return nullptr;
    return child.value();
}

// The value starts as the default and the parser writes into it. A missing attribute skips the
// parser entirely, so the default comes back untouched.
template <class T, class Parse>
T read_attribute(const pugi::xml_node& element, const char* name, const T& default_value, Parse parse)
{
    const char* text = attribute_text(element, name);
    if (text == nullptr)
        return default_value;
    T value = default_value;
    parse(value, text);
    return value;
}

} // namespace

CXmlNode::CXmlNode(std::shared_ptr<CXmlNode_Impl> impl) : impl_(std::move(impl)) {}

const CXmlNode_Impl& CXmlNode::impl() const
{
    // An empty handle (no implementation) trips this assertion. An invalid handle has an
    // implementation with a null element, and IsValid reports that case.
    VELMO_ASSERT(impl_ != nullptr && "an empty CXmlNode handle was used");
    return *impl_;
}

bool CXmlNode::IsValid() const
{
    return static_cast<bool>(impl().element);
}

std::string CXmlNode::GetFileName() const
{
    // Unlike the other members, this one tolerates both empty and invalid handles and gives "". A
    // created element that is not attached yet answers its own document's empty name; once
    // attached, it answers the target's name.
    if (impl_ == nullptr || !impl_->element)
        return {};
    return impl_->document->name;
}

std::string CXmlNode::GetString(const char* name, const char* default_value) const
{
    const char* text = attribute_text(impl().element, name);
    // A null default gives "", so the result is never built from a null pointer.
    return text != nullptr ? text : (default_value != nullptr ? default_value : "");
}

std::string CXmlNode::GetString(const std::string& name, const char* default_value) const
{
    return GetString(name.c_str(), default_value);
}

int CXmlNode::GetInt(const char* name, int default_value) const
{
    const char* text = attribute_text(impl().element, name);
    // Any present attribute is converted, whatever its text; the default is used only when the
    // attribute is missing.
    return text != nullptr ? convert::to_int(text) : default_value;
}

unsigned CXmlNode::GetHex(const char* name, unsigned default_value) const
{
    unsigned value = default_value;
    // Unlike GetInt, the value is handed to to_hex by reference, already holding the default, and
    // to_hex writes into it.
    if (const char* text = attribute_text(impl().element, name))
        convert::to_hex(text, value);
    return value;
}

float CXmlNode::GetFloat(const char* name, float default_value) const
{
    const char* text = attribute_text(impl().element, name);
    return text != nullptr ? convert::to_float(text) : default_value;
}

bool CXmlNode::GetBool(const char* name, bool default_value) const
{
    const char* text = attribute_text(impl().element, name);
    return text != nullptr ? convert::to_bool(text) : default_value;
}

core::vector2i CXmlNode::GetScale2i(const char* name, const core::vector2i& default_value) const
{
    // The scale, size, point and vector parsers also get the default as their own argument. The
    // edges and rect parsers below only get `out`, which already holds the default.
    return read_attribute(impl().element, name, default_value,
                          [&](core::vector2i& out, const char* text) { ParseScale2i(out, text, default_value); });
}

core::vector2f CXmlNode::GetScale2f(const char* name, const core::vector2f& default_value) const
{
    return read_attribute(impl().element, name, default_value,
                          [&](core::vector2f& out, const char* text) { ParseScale2f(out, text, default_value); });
}

core::size2i CXmlNode::GetSize2i(const char* name, const core::size2i& default_value) const
{
    return read_attribute(impl().element, name, default_value,
                          [&](core::size2i& out, const char* text) { ParseSize2i(out, text, default_value); });
}

core::size2f CXmlNode::GetSize2f(const char* name, const core::size2f& default_value) const
{
    return read_attribute(impl().element, name, default_value,
                          [&](core::size2f& out, const char* text) { ParseSize2f(out, text, default_value); });
}

core::point2i CXmlNode::GetPoint2i(const char* name, const core::point2i& default_value) const
{
    return read_attribute(impl().element, name, default_value,
                          [&](core::point2i& out, const char* text) { ParsePoint2i(out, text, default_value); });
}

core::point2f CXmlNode::GetPoint2f(const char* name, const core::point2f& default_value) const
{
    return read_attribute(impl().element, name, default_value,
                          [&](core::point2f& out, const char* text) { ParsePoint2f(out, text, default_value); });
}

core::vector2i CXmlNode::GetVector2i(const char* name, const core::vector2i& default_value) const
{
    return read_attribute(impl().element, name, default_value,
                          [&](core::vector2i& out, const char* text) { ParseVector2i(out, text, default_value); });
}

core::vector2f CXmlNode::GetVector2f(const char* name, const core::vector2f& default_value) const
{
    return read_attribute(impl().element, name, default_value,
                          [&](core::vector2f& out, const char* text) { ParseVector2f(out, text, default_value); });
}

core::rect2i CXmlNode::GetEdges2i(const char* name, const core::rect2i& default_value) const
{
    return read_attribute(impl().element, name, default_value,
                          [](core::rect2i& out, const char* text) { ParseEdges2i(out, text); });
}

core::rect2f CXmlNode::GetEdges2f(const char* name, const core::rect2f& default_value) const
{
    return read_attribute(impl().element, name, default_value,
                          [](core::rect2f& out, const char* text) { ParseEdges2f(out, text); });
}

core::rect2i CXmlNode::GetRect2i(const char* name, const core::rect2i& default_value) const
{
    return read_attribute(impl().element, name, default_value,
                          [](core::rect2i& out, const char* text) { ParseRect2i(out, text); });
}

core::rect2f CXmlNode::GetRect2f(const char* name, const core::rect2f& default_value) const
{
    return read_attribute(impl().element, name, default_value,
                          [](core::rect2f& out, const char* text) { ParseRect2f(out, text); });
}

bool CXmlNode::QueryString(const char* name, std::string& out, const char* default_value) const
{
    const char* text = attribute_text(impl().element, name);
    // `out` is always written, with the default when the attribute is missing. The return value
    // tells the two cases apart.
    out = text != nullptr ? text : (default_value != nullptr ? default_value : "");
    return text != nullptr;
}

bool CXmlNode::QueryInt(const char* name, int& out, int default_value) const
{
    const char* text = attribute_text(impl().element, name);
    out = text != nullptr ? convert::to_int(text) : default_value;
    return text != nullptr;
}

bool CXmlNode::QueryFloat(const char* name, float& out, float default_value) const
{
    const char* text = attribute_text(impl().element, name);
    out = text != nullptr ? convert::to_float(text) : default_value;
    return text != nullptr;
}

bool CXmlNode::QueryBool(const char* name, bool& out, bool default_value) const
{
    const char* text = attribute_text(impl().element, name);
    out = text != nullptr ? convert::to_bool(text) : default_value;
    return text != nullptr;
}

bool CXmlNode::QueryText(std::string& out) const
{
    // Unlike the attribute queries, the text queries leave `out` untouched when the element has no
    // text.
    const char* text = element_text(impl().element);
    if (text != nullptr)
        out = text;
    return text != nullptr;
}

bool CXmlNode::QueryText(core::ustring& out) const
{
    const char* text = element_text(impl().element);
    if (text != nullptr)
        out = text;
    return text != nullptr;
}

bool CXmlNode::QueryText(int& out) const
{
    const char* text = element_text(impl().element);
    if (text != nullptr)
        out = convert::to_int(text);
    return text != nullptr;
}

bool CXmlNode::QueryText(float& out) const
{
    const char* text = element_text(impl().element);
    if (text != nullptr)
        out = convert::to_float(text);
    return text != nullptr;
}

std::string CXmlNode::GetText() const
{
    const char* text = element_text(impl().element);
    // No text gives "". The two numeric forms below give 0 instead.
    return text != nullptr ? text : "";
}

int CXmlNode::GetTextInt() const
{
    const char* text = element_text(impl().element);
    return text != nullptr ? convert::to_int(text) : 0;
}

float CXmlNode::GetTextFloat() const
{
    const char* text = element_text(impl().element);
    return text != nullptr ? convert::to_float(text) : 0.0f;
}

bool CXmlNode::SetString(const char* name, const char* value)
{
    // An existing attribute is overwritten in place, so a name never appears twice; a new one goes
    // after the element's other attributes. A null value writes "".
    pugi::xml_node element = impl().element;
    if (!element || name == nullptr)
        return false;
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    return attribute.set_value(value != nullptr ? value : "");
}

bool CXmlNode::SetString(const char* name, const std::string& value)
{
    return SetString(name, value.c_str());
}

bool CXmlNode::SetInt(const char* name, int value)
{
    // The number goes through convert::to_string and the std::string overload, so it takes the
    // same path as a string value.
    return SetString(name, convert::to_string(value));
}

bool CXmlNode::SetFloat(const char* name, float value)
{
    return SetString(name, convert::to_string(value));
}

bool CXmlNode::SetBool(const char* name, bool value)
{
    // Booleans are stored as "1" and "0".
    return SetString(name, value ? "1" : "0");
}

bool CXmlNode::SetValue(const char* value)
{
    pugi::xml_node element = impl().element;
    // This renames the element, so its tag changes and its text does not. A null value is passed
    // on as "".
    return element && element.set_name(value != nullptr ? value : "");
}

bool CXmlNode::SetValue(int value)
{
    return SetValue(convert::to_string(value).c_str());
}

bool CXmlNode::SetValue(float value)
{
    return SetValue(convert::to_string(value).c_str());
}

CXmlNode CXmlNode::SelectNode(const char* xpath) const
{
    const CXmlNode_Impl& self = impl();
    std::vector<pugi::xml_node> found;
    // An invalid handle searches nothing. The result is a handle on the same document, and it is
    // invalid when nothing matched. The element rewrite turns "A/B" into a search of the whole
    // document, while a plain name stays below this element.
    if (self.element)
        xml_impl::select_elements(self.element, xml_impl::prepare_element_xpath(xpath), found, true);
    return xml_impl::make_node(self.document, found.empty() ? pugi::xml_node() : found.front());
}

CXmlNode CXmlNode::SelectNode(const std::string& xpath) const
{
    return SelectNode(xpath.c_str());
}

CXmlNodeList CXmlNode::SelectNodes(const char* xpath) const
{
    const CXmlNode_Impl& self = impl();
    // An invalid node gives a list with has_node_set false, which IsValid reports. make_list, by
    // contrast, marks even an empty or non-node-set result as valid.
    if (!self.element) {
        auto invalid = std::make_shared<CXmlNodeList_Impl>();
        invalid->document = self.document;
        return CXmlNodeList(std::move(invalid));
    }
    return xml_impl::make_list(self.document, self.element, xml_impl::prepare_element_xpath(xpath));
}

CXmlNodeList CXmlNode::SelectNodes(const std::string& xpath) const
{
    return SelectNodes(xpath.c_str());
}

bool CXmlNode::AppendChild(const CXmlNode& child)
{
    const CXmlNode_Impl& self = impl();
    // This call is made only for its assertion on an empty child handle, because the next line
    // dereferences impl_ directly to get non-const access.
    child.impl();
    CXmlNode_Impl& other = *child.impl_;
    // Only an element made by CreateNode and not attached yet can be
    // attached, and never below itself.
    if (!self.element || !other.element || !other.document->detached ||
        other.element.parent() != other.document->tree || self.document == other.document)
        return false;
    // Every copy of the child's handle shares its implementation, and every
    // other handle on its subtree is recorded, so all of them follow.
    return xml_impl::attach(self, other);
}

bool CXmlNode::RemoveChildren()
{
    pugi::xml_node element = impl().element;
    if (!element)
        return false;
    bool removed_all = true;
    // The next sibling is read before removal, since a removed node's sibling link is gone. Only
    // element children are removed; text, comments and processing instructions stay.
    for (pugi::xml_node child = element.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_element && !element.remove_child(child))
            removed_all = false;
        child = next;
    }
    return removed_all;
}

} // namespace velmo
