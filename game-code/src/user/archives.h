// The input archives the profiles read with.  Both read from memory, so the
// bytes left in the stream are known: every stored string length and item
// count is checked against them before anything is allocated, and a damaged
// length is an archive exception instead of a request for terabytes.
//
// checked_binary_iarchive reads Boost's binary archives unchanged.
// skip_xml_iarchive reads Boost's XML archives and steps over elements it
// does not expect: a named item skips any element of another name before it
// (the first named item of an archive is taken whatever its name) and any
// child elements left after its value.
//
// Boost.Serialization compiles slowly: include this only where an archive
// is read.
#pragma once

#include <boost/archive/binary_iarchive_impl.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>

#include <cstddef>
#include <istream>
#include <string>
#include <type_traits>
#include <vector>

namespace boost::archive {

// Throws when `length` exceeds what `source` still holds.
void check_stored_length(std::streambuf& source, unsigned long long length);
// Throws when one of the `count` bools stored at `bools` is neither 0 nor 1.
void check_bools(const void* bools, std::size_t count);

class checked_binary_iarchive
    : public binary_iarchive_impl<checked_binary_iarchive, std::istream::char_type, std::istream::traits_type> {
    using base = binary_iarchive_impl<checked_binary_iarchive, std::istream::char_type, std::istream::traits_type>;

public:
    explicit checked_binary_iarchive(std::istream& is, unsigned flags = 0) : base(is, flags) { init(flags); }

    using base::load;
    void load(std::string& s);
    // A stored bool is one byte, 0 or 1; anything else is damage.
    void load(bool& b);

    template <class ValueType>
    void load_array(serialization::array_wrapper<ValueType>& a, unsigned version)
    {
        base::load_array(a, version);
        if constexpr (std::is_same_v<ValueType, bool>)
            check_bools(a.address(), a.count());
    }

    template <class T>
    void load_override(T& t)
    {
        base::load_override(t);
    }
    void load_override(serialization::collection_size_type& t);

    friend class detail::interface_iarchive<checked_binary_iarchive>;
    friend class basic_binary_iarchive<checked_binary_iarchive>;
    friend class load_access;
};

template <class Archive>
class skip_xml_iarchive_impl : public xml_iarchive_impl<Archive> {
    using base = xml_iarchive_impl<Archive>;

public:
    void load_start(const char* name);
    void load_end(const char* name);

    using base::load;
    void load(serialization::collection_size_type& t);

protected:
    skip_xml_iarchive_impl(std::istream& is, unsigned flags) : base(is, flags) {}

    friend class detail::interface_iarchive<Archive>;
    friend class basic_xml_iarchive<Archive>;
    friend class load_access;

private:
    // The named items started so far: the first is taken by any name.
    std::size_t _named = 0;
    // The names of the elements open, innermost last: each closes by its own.
    std::vector<std::string> _open;
};

class skip_xml_iarchive : public skip_xml_iarchive_impl<skip_xml_iarchive> {
public:
    explicit skip_xml_iarchive(std::istream& is, unsigned flags = 0) : skip_xml_iarchive_impl(is, flags)
    {
        if ((flags & no_header) == 0)
            init();
    }

    // Reads the header of an archive opened with no_header.  Such an
    // archive never reads its closing tag when it ends, which Boost does by
    // throwing from the destructor when the document stops early.
    void read_header() { init(); }
};

} // namespace boost::archive

BOOST_SERIALIZATION_REGISTER_ARCHIVE(boost::archive::checked_binary_iarchive)
BOOST_SERIALIZATION_USE_ARRAY_OPTIMIZATION(boost::archive::checked_binary_iarchive)
BOOST_SERIALIZATION_REGISTER_ARCHIVE(boost::archive::skip_xml_iarchive)

// An input stream over bytes held elsewhere (not copied), seekable, whose
// bytes left the archives above can see.
class MemoryReadStream : public std::istream {
public:
    MemoryReadStream(const char* data, std::size_t size);

private:
    class Source : public std::streambuf {
    public:
        Source(const char* data, std::size_t size);

    protected:
        pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
        // The archives read item by item, most a few bytes long.
        std::streamsize xsgetn(char* out, std::streamsize count) override;
    };

    Source _source;
};
