// XML documents: parsing from the file system, a stream or a text; printing;
// the atomic save; selections from the root element and building new trees.
#include "objects/xml/xml_impl.h"

#include "core/assert.h"
#include "core/handles.h"
#include "core/text.h"
#include "kernel/file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

constexpr const char* source_file = "engine/src/objects/tiny_xml";

// Collects printed text for one IWriteData::Write or one disk write.
struct string_writer final : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
};

std::string print(const pugi::xml_document& document)
{
    string_writer writer;
    // No declaration of pugixml's own: only the one the document holds.
    document.save(writer, "    ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(writer.text);
}

bool write_all(int descriptor, const std::string& text)
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes `text` to a temporary file beside `target`, flushes it to the disk
// and renames it over the target, so the target is always either the old
// or the new document, never half of one.
bool save_atomically(const std::string& target, const std::string& text)
{
    std::string temporary = target + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    // Keep the mode of the file being replaced; a new file gets rw-r--r--
    // (mkstemp would leave it private to the user).
    struct stat existing {};
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0644;
    bool ok = write_all(descriptor, text) && ::fchmod(descriptor, mode) == 0 && ::fsync(descriptor) == 0;
    ok = ::close(descriptor) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const int folder_descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folder_descriptor >= 0) {
        ::fsync(folder_descriptor);
        ::close(folder_descriptor);
    }
    return true;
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
    impl_->name = name != nullptr ? name : "";
    Read(std::move(stream));
}

CXmlFile::~CXmlFile() = default;

const std::string& CXmlFile::GetName() const
{
    return impl_->name;
}

bool CXmlFile::Parse(const char* text, std::size_t size, bool crash_on_error)
{
    pugi::xml_document& tree = impl_->document->tree;
    const pugi::xml_parse_result result = tree.load_buffer(text, size, xml_impl::parse_options, pugi::encoding_auto);
    if (result)
        return true;
    const std::string message =
        core::format_string("xml file '%s' - parse error '%s'", impl_->name.c_str(), result.description());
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
            core::format_string("Error: xml '%s' - failed to set data because it's empty!", impl_->name.c_str()));
        return false;
    }
    // The text ends at its first zero byte, terminated or not.
    const char* text = data != nullptr ? static_cast<const char*>(data) : "";
    return Parse(text, strnlen(text, size), crash_on_error);
}

bool CXmlFile::OpenFile(const char* name, bool crash_on_error)
{
    impl_->name = name != nullptr ? name : "";
    core::dynamic_interface<IReadData> stream;
    if (kernel_file_system.is_available() && name != nullptr && *name != '\0')
        stream = kernel_file_system->ReadFile(name);
    if (!stream) {
        xml_impl::log_error(core::format_string("Error: failed to open xml file '%s'!", impl_->name.c_str()));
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
    const std::string target = name != nullptr && *name != '\0' ? std::string(name) : impl_->name;
    if (target.empty())
        return false;
    return save_atomically(target, print(impl_->document->tree));
}

bool CXmlFile::Write(core::dynamic_interface<IWriteData> stream)
{
    const std::string text = print(impl_->document->tree);
    if (text.empty() || !stream)
        return false;
    stream->Write(text.data(), static_cast<unsigned long>(text.size()));
    return true;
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
    const pugi::xml_node element = impl_->document->unlinked.append_child(tag != nullptr ? tag : "");
    return xml_impl::make_node(impl_->document, element);
}

CXmlNode CXmlFile::AppendNode(const CXmlNode& parent, const char* tag)
{
    pugi::xml_node element = parent.impl().element;
    return xml_impl::make_node(impl_->document, element ? element.append_child(tag != nullptr ? tag : "") : element);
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
