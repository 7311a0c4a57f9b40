/*
 * Provides the two input archives and their memory stream. The binary archive rejects stored bools
 * other than 0 or 1. It also checks each string length and collection size against the bytes the
 * stream still holds before allocating. The XML archive replaces load_start and load_end with a
 * small tag scanner (to_tag, read_tag, skip_element) that steps over unexpected elements. It hands
 * the matching start tag to Boost's parser and keeps a stack of open names for matching end tags.
 * MemoryReadStream puts the whole buffer in the get area, so in_avail gives the exact bytes left
 * that these checks rely on.
 */
#include "user/archives.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_iarchive.ipp>
#include <boost/archive/impl/basic_binary_iprimitive.ipp>
#include <boost/archive/impl/basic_xml_iarchive.ipp>
#include <boost/archive/impl/xml_iarchive_impl.ipp>
#include <boost/archive/xml_archive_exception.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace boost::archive {
namespace {

[[noreturn]] void stream_error(const char* what)
{
    serialization::throw_exception(archive_exception(archive_exception::input_stream_error, what));
}

// Steps to the next '<' (consumed); false at the end of the stream.
bool to_tag(std::istream& is)
{
    // Text and blanks before the next tag are discarded.
    for (int c; (c = is.get()) != std::char_traits<char>::eof();)
        if (c == '<')
            return true;
    return false;
}

// The text of a tag whose '<' was consumed, up to its '>' (consumed);
// quoted attribute values and comments may hold '>'.
std::string read_tag(std::istream& is)
{
    std::string tag;
    char quote = 0;
    for (int c; (c = is.get()) != std::char_traits<char>::eof();) {
        if (quote != 0) {
            // Inside quotes only the same quote character closes them; every character, quotes
            // included, goes into the tag.
            quote = c == quote ? 0 : quote;
        } else if (c == '>') {
            // "!-- a > b --" is still open at the first '>', which is kept and scanning goes on.
            // The size check stops "!---" from counting as closed by its own dashes.
            const bool open_comment = tag.compare(0, 3, "!--") == 0 &&
                                      (tag.size() < 5 || tag.compare(tag.size() - 2, 2, "--") != 0);
            if (!open_comment)
                return tag;
        } else if ((c == '"' || c == '\'') && tag.compare(0, 1, "!") != 0) {
            quote = static_cast<char>(c);
        }
        tag += static_cast<char>(c);
    }
    stream_error("unterminated tag");
}

// A tag that opens no element: a comment, a declaration or an empty element.
bool opens_nothing(const std::string& tag)
{
    // An empty "<>" also counts as opening nothing.
    return tag.empty() || tag[0] == '!' || tag[0] == '?' || tag.back() == '/';
}

std::string tag_name(const std::string& tag, std::size_t from)
{
    // The name ends at a blank or '/': "item class_id=..." and "item/" both give "item", and from
    // 1 turns "/item" into "item".
    const std::size_t end = tag.find_first_of(" \t\r\n/", from);
    return tag.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// No record of the profiles is tracked (all are stored by value).  A tag
// that says otherwise would make Boost read an object id the document
// never gave.
void refuse_tracking(const std::string& tag)
{
    static const std::string attribute = "tracking_level";
    auto blank = [&tag](std::size_t at) { return at < tag.size() && std::isspace(static_cast<unsigned char>(tag[at])); };
    // Each occurrence followed by '=' is checked; tracking_level="0" and "00" pass, while "1", '0'
    // and "" throw.
    for (std::size_t at = tag.find(attribute); at != std::string::npos; at = tag.find(attribute, at + 1)) {
        std::size_t next = at + attribute.size();
        while (blank(next))
            ++next;
        if (next >= tag.size() || tag[next] != '=')
            continue;
        ++next;
        while (blank(next))
            ++next;
        std::size_t digit = next + 1;
        while (digit < tag.size() && tag[digit] == '0')
            ++digit;
        // Only a quoted run of zeros reads as "not tracked".
        const bool untracked = next < tag.size() && tag[next] == '"' && digit > next + 1 && digit < tag.size() &&
                               tag[digit] == '"';
        if (!untracked)
            stream_error("tracked object in a profile");
    }
}

// Skips the rest of an element whose start tag was read.
void skip_element(std::istream& is)
{
    // Depth counts the elements still open; the loop ends right after the end tag of the element
    // whose start tag was already read.
    for (std::size_t depth = 1; depth != 0;) {
        if (!to_tag(is))
            stream_error("unterminated element");
        const std::string tag = read_tag(is);
        if (!tag.empty() && tag[0] == '/')
            --depth;
        else if (!opens_nothing(tag))
            ++depth;
    }
}

} // namespace

void check_stored_length(std::streambuf& source, unsigned long long length)
{
    // A negative in_avail means no bytes are left, so any length fails. A collection size is
    // compared with bytes too.
    const std::streamsize left = source.in_avail();
    if (left < 0 || length > static_cast<unsigned long long>(left))
        stream_error("stored length exceeds the data left");
}

void check_bools(const void* bools, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(bools);
    if (std::any_of(bytes, bytes + count, [](unsigned char b) { return b > 1; }))
        stream_error("stored bool neither 0 nor 1");
}

void checked_binary_iarchive::load(bool& b)
{
    unsigned char stored = 0;
    load_binary(&stored, 1);
    check_bools(&stored, 1);
    b = stored != 0;
}

void checked_binary_iarchive::load(std::string& s)
{
    std::size_t length = 0;
    // Checked before the resize, so a damaged length throws instead of allocating.
    load(length);
    check_stored_length(m_sb, length);
    s.resize(length);
    if (length != 0)
        load_binary(&s[0], length);
}

void checked_binary_iarchive::load_override(serialization::collection_size_type& t)
{
    // The base reads the size, and the check runs before any item is read.
    base::load_override(t);
    check_stored_length(m_sb, t);
}

template <class Archive>
void skip_xml_iarchive_impl<Archive>::load_start(const char* name)
{
    if (name == nullptr)
        return;
    // Post-increment: only the archive's first named item sees true.
    const bool first = _named++ == 0;
    std::istream& is = this->get_is();
    for (;;) {
        if (!to_tag(is))
            stream_error("no start tag");
        const std::string tag = read_tag(is);
        // An end tag here means the enclosing element has no more children, so the expected item
        // is missing.
        if (tag.empty() || tag[0] == '/')
            stream_error("no start tag");
        if (tag[0] == '!' || tag[0] == '?')
            continue;
        if (first || tag_name(tag, 0) == name) {
            refuse_tracking(tag);
            // Boost reads the class information from the tag's attributes.
            std::istringstream start("<" + tag + ">");
            // A self-closing element is refused: load_end needs its own end tag to pop the name
            // pushed next.
            if (opens_nothing(tag) || !this->gimpl->parse_start_tag(start))
                stream_error("bad start tag");
            _open.push_back(this->gimpl->rv.object_name);
            return;
        }
        // An element of another name is skipped with all its content.
        if (!opens_nothing(tag))
            skip_element(is);
    }
}

template <class Archive>
void skip_xml_iarchive_impl<Archive>::load_end(const char* name)
{
    if (name == nullptr)
        return;
    std::istream& is = this->get_is();
    for (;;) {
        if (!to_tag(is))
            stream_error("no end tag");
        const std::string tag = read_tag(is);
        if (!tag.empty() && tag[0] == '/') {
            // Child elements left after the value are skipped by the branch below; the end tag
            // then must match the innermost open name.
            if (_open.empty() || tag_name(tag, 1) != _open.back())
                serialization::throw_exception(
                    xml_archive_exception(xml_archive_exception::xml_archive_tag_mismatch, name));
            _open.pop_back();
            return;
        }
        if (!opens_nothing(tag))
            skip_element(is);
    }
}

template <class Archive>
void skip_xml_iarchive_impl<Archive>::load(serialization::collection_size_type& t)
{
    base::load(t);
    // XML collection sizes are checked against the bytes left in the underlying stream.
    check_stored_length(*this->get_is().rdbuf(), t);
}

// Compiles Boost's archive templates for both archives here, once.
template class detail::archive_serializer_map<checked_binary_iarchive>;
template class basic_binary_iarchive<checked_binary_iarchive>;
template class basic_binary_iprimitive<checked_binary_iarchive, std::istream::char_type, std::istream::traits_type>;
template class binary_iarchive_impl<checked_binary_iarchive, std::istream::char_type, std::istream::traits_type>;

template class detail::archive_serializer_map<skip_xml_iarchive>;
template class basic_xml_iarchive<skip_xml_iarchive>;
template class xml_iarchive_impl<skip_xml_iarchive>;
template class skip_xml_iarchive_impl<skip_xml_iarchive>;

} // namespace boost::archive

MemoryReadStream::Source::Source(const char* data, std::size_t size)
{
    char* begin = const_cast<char*>(data); // only ever read
    // The whole buffer is the get area from the start, so no underflow is ever needed and in_avail
    // is the bytes still unread.
    setg(begin, begin, begin + size);
}

MemoryReadStream::Source::pos_type MemoryReadStream::Source::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                                      std::ios_base::openmode which)
{
    const off_type size = egptr() - eback();
    const off_type from = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : size;
    // The new position must fall within 0 to size: with size 10 and the position at 4, an offset
    // of 7 fails and -4 reaches 0.
    if ((which & std::ios_base::in) == 0 || offset < -from || offset > size - from)
        return pos_type(off_type(-1));
    setg(eback(), eback() + from + offset, egptr());
    return pos_type(from + offset);
}

MemoryReadStream::Source::pos_type MemoryReadStream::Source::seekpos(pos_type position,
                                                                      std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}

std::streamsize MemoryReadStream::Source::xsgetn(char* out, std::streamsize count)
{
    // Copies at most what is left, straight from the get area.
    const std::streamsize n = std::min<std::streamsize>(count, egptr() - gptr());
    if (n <= 0)
        return 0;
    std::memcpy(out, gptr(), static_cast<std::size_t>(n));
    gbump(static_cast<int>(n));
    return n;
}

MemoryReadStream::MemoryReadStream(const char* data, std::size_t size) : std::istream(nullptr), _source(data, size)
{
    // The base is built before the member, so the buffer is attached once it exists.
    rdbuf(&_source);
}
