// The XML access layer: a document (CXmlFile), handles on its elements
// (CXmlNode) and XPath selections (CXmlNodeList).  Every getter takes the
// value to return when the attribute, the text or the element is missing, so
// callers select, test IsValid at most once, and read with defaults.
//
// Handles share the document: a node or list handle keeps it alive after its
// CXmlFile is gone.  A default-constructed handle is empty and must not be
// used (an assertion stops the program); a selection that finds nothing gives
// an invalid handle, which answers every getter with its default and every
// setter with false.
//
// Numbers are read and written in the C locale whatever the user's locale is.
#pragma once

#include "core/geometry.h"
#include "core/referrable.h"
#include "core/singleton.h"
#include "core/ustring.h"
#include "kernel/data.h"

#include <memory>
#include <string>

namespace velmo {

class CXmlFile_Impl;
class CXmlNode_Impl;
class CXmlNodeList_Impl;
class CXmlNodeList;

class CXmlNode {
public:
    // An empty handle; only selections and CXmlFile make usable ones.
    CXmlNode() = default;

    bool IsValid() const;

    // The name of the file the element's document was read from, as the
    // XML layer (or the XML cache) was asked for it, for reports that name
    // the file.  Empty for an element of a parsed text or a new document, a
    // created element not yet linked, an invalid handle and an empty one.  A
    // created element linked into a document answers that document's name.
    std::string GetFileName() const;

    // Attribute getters: the default when the attribute or the element is
    // missing.  Value syntax: utils/convert.h and utils/parsers.h.
    std::string GetString(const char* name, const char* default_value) const;
    std::string GetString(const std::string& name, const char* default_value) const;
    // Decimal, or hexadecimal when the text holds an x anywhere.
    int GetInt(const char* name, int default_value) const;
    // Hexadecimal digits with an optional 0x prefix (AARRGGBB colours); the
    // default when the text holds no hexadecimal digits.
    unsigned GetHex(const char* name, unsigned default_value) const;
    float GetFloat(const char* name, float default_value) const;
    // True for a non-zero number or a text holding "true" or "TRUE".
    bool GetBool(const char* name, bool default_value) const;
    // One number fills both members.
    core::vector2i GetScale2i(const char* name, const core::vector2i& default_value) const;
    core::vector2f GetScale2f(const char* name, const core::vector2f& default_value) const;
    // Two numbers; fewer give the default.
    core::size2i GetSize2i(const char* name, const core::size2i& default_value) const;
    core::size2f GetSize2f(const char* name, const core::size2f& default_value) const;
    core::point2i GetPoint2i(const char* name, const core::point2i& default_value) const;
    core::point2f GetPoint2f(const char* name, const core::point2f& default_value) const;
    core::vector2i GetVector2i(const char* name, const core::vector2i& default_value) const;
    core::vector2f GetVector2f(const char* name, const core::vector2f& default_value) const;
    // Four numbers: left, top, right, bottom as written.  A present attribute
    // with fewer than four numbers gives the zero rectangle, not the default.
    core::rect2i GetEdges2i(const char* name, const core::rect2i& default_value) const;
    core::rect2f GetEdges2f(const char* name, const core::rect2f& default_value) const;
    // Four numbers: x, y, width, height, turned into edges.  Fewer than four
    // give the zero rectangle, as above.
    core::rect2i GetRect2i(const char* name, const core::rect2i& default_value) const;
    core::rect2f GetRect2f(const char* name, const core::rect2f& default_value) const;

    // Whether the attribute is present; `out` gets its value or the default.
    bool QueryString(const char* name, std::string& out, const char* default_value) const;
    bool QueryInt(const char* name, int& out, int default_value) const;
    bool QueryFloat(const char* name, float& out, float default_value) const;
    bool QueryBool(const char* name, bool& out, bool default_value) const;

    // Element text: the first child when it is a text node, kept exactly as
    // written.  `out` is written only when there is text.
    bool QueryText(std::string& out) const;
    bool QueryText(core::ustring& out) const;
    bool QueryText(int& out) const;
    bool QueryText(float& out) const;
    std::string GetText() const;
    int GetTextInt() const;
    float GetTextFloat() const;

    // Setters: false on an invalid handle.  Numbers are written "%d", "%f"
    // (six decimals) and booleans "1" / "0".
    bool SetString(const char* name, const char* value);
    bool SetString(const char* name, const std::string& value);
    bool SetInt(const char* name, int value);
    bool SetFloat(const char* name, float value);
    bool SetBool(const char* name, bool value);
    // Replaces the element's tag.
    bool SetValue(const char* value);
    bool SetValue(int value);
    bool SetValue(float value);

    // XPath from this element.  An expression without "/" selects among the
    // element's own children; one of the form A/B (no leading "/", no "//")
    // is searched in the whole document as //A/B.  A result that is not a
    // node set gives an invalid handle / an empty list.
    CXmlNode SelectNode(const char* xpath) const;
    CXmlNode SelectNode(const std::string& xpath) const;
    CXmlNodeList SelectNodes(const char* xpath) const;
    CXmlNodeList SelectNodes(const std::string& xpath) const;

    // Links `child` (made by CXmlFile::CreateNode of any document, not yet
    // linked) as this element's last child, with its subtree.  `child` and
    // every handle taken on its subtree keep referring to the same elements,
    // now in this element's document.  False when `child` already has a
    // parent or this element lies inside it.
    bool AppendChild(const CXmlNode& child);
    // Removes and destroys every child element; handles on them must not be
    // used afterwards.
    bool RemoveChildren();

    // For the XML layer itself: the implementation type is opaque elsewhere.
    explicit CXmlNode(std::shared_ptr<CXmlNode_Impl> impl);

private:
    friend class CXmlFile;
    const CXmlNode_Impl& impl() const;

    std::shared_ptr<CXmlNode_Impl> impl_;
};

class CXmlNodeList {
public:
    // An empty handle; only selections make usable ones.
    CXmlNodeList() = default;

    // A node set was selected (an empty set is valid).
    bool IsValid() const;
    unsigned GetCount() const;
    // In document order; index must be below GetCount.
    CXmlNode GetNode(unsigned index) const;

    // For the XML layer itself: the implementation type is opaque elsewhere.
    explicit CXmlNodeList(std::shared_ptr<CXmlNodeList_Impl> impl);

private:
    const CXmlNodeList_Impl& impl() const;

    std::shared_ptr<CXmlNodeList_Impl> impl_;
};

class CXmlFile : public core::IReferrable, public core::referrable, private core::noncopyable {
public:
    // An empty document with an empty name.
    CXmlFile();
    // is_text false: Open(name); true: parses the text (the name stays empty).
    CXmlFile(const char* name_or_text, bool is_text);
    CXmlFile(const std::string& name_or_text, bool is_text);
    CXmlFile(const core::ustring& name_or_text, bool is_text);
    // Keeps the name, then Read(stream).
    CXmlFile(core::dynamic_interface<IReadData> stream, const char* name);
    ~CXmlFile() override;

    unsigned AddRef() override { return add_ref(); }
    unsigned Release() override { return release(); }

    // For the game's own content: a missing file logs an error line and
    // returns false; malformed XML is a crash report (the program stops).
    bool Open(const char* name);
    bool Read(core::dynamic_interface<IReadData> stream);

    // For files written on the player's machine (options, high scores): like
    // Open and Read, but malformed XML logs an error line, leaves the
    // document empty and returns false instead of stopping the program.
    bool TryOpen(const char* name);
    bool TryRead(core::dynamic_interface<IReadData> stream);

    // Writes the document to `name` (the opened name when null or empty) on
    // the disk: a temporary file beside it ("<name>.tmp", which replaces one
    // a killed save left), flushed to the disk, is renamed over the target,
    // so a crash never leaves half a file.  False, with the old file as it
    // was, when anything fails.
    bool Save(const char* name);
    // Prints the document (four blanks per level; no indentation at all for
    // a document nested deeper than 64 levels) into the stream.
    bool Write(core::dynamic_interface<IWriteData> stream);

    // XPath from the root element: a plain expression ("Ini") is taken as
    // absolute ("/Ini"); "/..." and anything holding "//" are used as given.
    CXmlNode SelectNode(const char* xpath) const;
    CXmlNode SelectNode(const std::string& xpath) const;
    CXmlNodeList SelectNodes(const char* xpath) const;
    CXmlNodeList SelectNodes(const std::string& xpath) const;

    // A new element that belongs to no parent until AppendChild links it.
    // It lives on its own, not in this document, and is freed with its last
    // handle when it is never linked.
    CXmlNode CreateNode(const char* tag);
    // A new element appended as the parent's last child.
    CXmlNode AppendNode(const CXmlNode& parent, const char* tag);
    // Adds the declaration (version "1.0") and a root element; returns the root.
    CXmlNode CreateRoot(const char* tag);

    const std::string& GetName() const;

private:
    // `size` bytes of text with no zero byte among them.
    bool Parse(const char* text, std::size_t size, bool crash_on_error);
    bool ReadStream(const core::dynamic_interface<IReadData>& stream, bool crash_on_error);
    bool OpenFile(const char* name, bool crash_on_error);

    std::shared_ptr<CXmlFile_Impl> impl_;
};

} // namespace velmo
