// XML documents: parsing from the file system, a stream or a text; printing;
// the atomic save; selections from the root element and building new trees.
#include "objects/xml/xml_impl.h"

#include "core/assert.h"
#include "core/handles.h"
#include "core/text.h"
#include "kernel/file_system.h"
#include "kernel/store.h"
#include "os/atomic_file.h"

#include <cstring>

namespace velmo {

namespace {

constexpr const char* source_file = "engine/src/objects/tiny_xml";

// pugixml writes each line's indentation level by level, so printing takes
// time and space in proportion to the square of the nesting depth.  Every
// document the game writes is far shallower than this; a deeper one (a
// damaged or hostile player file) is printed without indentation, one node
// a line, in proportion to its size.
constexpr unsigned max_indented_depth = 64;

// pugixml writer over any callable taking (data, size).
template <class Sink>
class sink_writer final : public pugi::xml_writer {
public:
    explicit sink_writer(Sink& sink) : sink_(sink) {}
    void write(const void* data, std::size_t size) override { sink_(static_cast<const char*>(data), size); }

private:
    Sink& sink_;
};

// Whether some node lies deeper than `limit` levels below the document.
// Iterative: the nesting may be deeper than the stack allows.
bool nests_deeper_than(const pugi::xml_document& document, unsigned limit)
{
    unsigned depth = 0;
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.first_child()) {
            if (++depth > limit)
                return true;
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node)
            node = node.next_sibling();
    }
    return false;
}

// Prints the document into `sink(data, size)`: four blanks per level and no
// declaration of pugixml's own, only the one the document holds.
template <class Sink>
void print(const pugi::xml_document& document, Sink& sink)
{
    const char* indent = nests_deeper_than(document, max_indented_depth) ? "" : "    ";
    sink_writer<Sink> writer(sink);
    document.save(writer, indent, pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
}

} // namespace

CXmlFile::CXmlFile() : impl_(std::make_shared<CXmlFile_Impl>()) {}

CXmlFile::CXmlFile(const char* name_or_text, bool is_text) : CXmlFile()
{
    if (!is_text) {
        Open(name_or_text);
    } else if (name_or_text == nullptr) {
        xml_impl::log_error(core::format_string("Error: xml '%s' - failed to set data because it's empty!", ""));
    } else {
        Parse(name_or_text, std::strlen(name_or_text), true);
    }
}

CXmlFile::CXmlFile(const std::string& name_or_text, bool is_text) : CXmlFile(name_or_text.c_str(), is_text) {}

CXmlFile::CXmlFile(const core::ustring& name_or_text, bool is_text) : CXmlFile(name_or_text.c_str(), is_text) {}

CXmlFile::CXmlFile(core::dynamic_interface<IReadData> stream, const char* name) : CXmlFile()
{
    impl_->document->name = name != nullptr ? name : "";
    Read(std::move(stream));
}

CXmlFile::~CXmlFile() = default;

const std::string& CXmlFile::GetName() const
{
    return impl_->document->name;
}

bool CXmlFile::Parse(const char* text, std::size_t size, bool crash_on_error)
{
    pugi::xml_document& tree = impl_->document->tree;
    const pugi::xml_parse_result result = tree.load_buffer(text, size, xml_impl::parse_options, pugi::encoding_auto);
    if (result)
        return true;
    const std::string message =
        core::format_string("xml file '%s' - parse error '%s'", impl_->document->name.c_str(), result.description());
    tree.reset();
    if (crash_on_error)
        core::report_assert(core::assert_kind::crash, false, source_file, __LINE__, message);
    xml_impl::log_error("Error: " + message);
    return false;
}

bool CXmlFile::ReadStream(const core::dynamic_interface<IReadData>& stream, bool crash_on_error)
{
    const void* data = stream ? stream->GetData() : nullptr;
    const unsigned long size = stream ? stream->GetSize() : 0;
    // A stream with a size but no data could not load its content (no
    // memory): it is read as nothing rather than parsed.
    if (!stream || (data == nullptr && size != 0)) {
        xml_impl::log_error(
            core::format_string("Error: xml '%s' - failed to set data because it's empty!", impl_->document->name.c_str()));
        return false;
    }
    // The text ends at its first zero byte, terminated or not.
    const char* text = data != nullptr ? static_cast<const char*>(data) : "";
    return Parse(text, strnlen(text, size), crash_on_error);
}

bool CXmlFile::OpenFile(const char* name, bool crash_on_error)
{
    impl_->document->name = name != nullptr ? name : "";
    core::dynamic_interface<IReadData> stream;
    if (kernel_file_system.is_available() && name != nullptr && *name != '\0')
        stream = kernel_file_system->ReadFile(name);
    if (!stream) {
        xml_impl::log_error(core::format_string("Error: failed to open xml file '%s'!", impl_->document->name.c_str()));
        return false;
    }
    return ReadStream(stream, crash_on_error);
}

bool CXmlFile::Open(const char* name)
{
    return OpenFile(name, true);
}

bool CXmlFile::Read(core::dynamic_interface<IReadData> stream)
{
    return ReadStream(stream, true);
}

bool CXmlFile::TryOpen(const char* name)
{
    return OpenFile(name, false);
}

bool CXmlFile::TryRead(core::dynamic_interface<IReadData> stream)
{
    return ReadStream(stream, false);
}

bool CXmlFile::Save(const char* name)
{
    // A failed save, whatever the cause (no memory included), leaves the
    // old file as it was.
    try {
        const std::string target = name != nullptr && *name != '\0' ? std::string(name) : impl_->document->name;
        if (target.empty() || IsFileKept(target))
            return false;
        os_impl::atomic_file file(target);
        if (!file.IsOpen())
            return false;
        auto sink = [&file](const char* data, std::size_t size) { file.Write(data, size); };
        print(impl_->document->tree, sink);
        return file.Commit();
    } catch (...) {
        return false;
    }
}

bool CXmlFile::Write(core::dynamic_interface<IWriteData> stream)
{
    try {
        std::string text;
        auto sink = [&text](const char* data, std::size_t size) { text.append(data, size); };
        print(impl_->document->tree, sink);
        if (text.empty() || !stream)
            return false;
        stream->Write(text.data(), static_cast<unsigned long>(text.size()));
        return true;
    } catch (...) {
        return false;
    }
}

CXmlNode CXmlFile::SelectNode(const char* xpath) const
{
    std::vector<pugi::xml_node> found;
    const pugi::xml_node root = impl_->document->tree.document_element();
    xml_impl::select_elements(root, xml_impl::prepare_document_xpath(xpath), found, true);
    return xml_impl::make_node(impl_->document, found.empty() ? pugi::xml_node() : found.front());
}

CXmlNode CXmlFile::SelectNode(const std::string& xpath) const
{
    return SelectNode(xpath.c_str());
}

CXmlNodeList CXmlFile::SelectNodes(const char* xpath) const
{
    const pugi::xml_node root = impl_->document->tree.document_element();
    return xml_impl::make_list(impl_->document, root, xml_impl::prepare_document_xpath(xpath));
}

CXmlNodeList CXmlFile::SelectNodes(const std::string& xpath) const
{
    return SelectNodes(xpath.c_str());
}

CXmlNode CXmlFile::CreateNode(const char* tag)
{
    return xml_impl::make_detached_element(tag);
}

CXmlNode CXmlFile::AppendNode(const CXmlNode& parent, const char* tag)
{
    // The new element belongs to the parent's document, which is this file's
    // only when the parent is in its tree.
    const CXmlNode_Impl& owner = parent.impl();
    pugi::xml_node element = owner.element;
    return xml_impl::make_node(owner.document,
                               element ? element.append_child(tag != nullptr ? tag : "") : element);
}

CXmlNode CXmlFile::CreateRoot(const char* tag)
{
    pugi::xml_document& tree = impl_->document->tree;
    pugi::xml_node declaration = tree.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    tree.append_child(tag != nullptr ? tag : "");
    return SelectNode(tag);
}

} // namespace velmo
