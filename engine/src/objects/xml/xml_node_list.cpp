// Results of multi-node selections, in document order.
#include "objects/xml/xml_impl.h"

#include "core/assert.h"

namespace velmo {

CXmlNodeList::CXmlNodeList(std::shared_ptr<CXmlNodeList_Impl> impl) : impl_(std::move(impl)) {}

const CXmlNodeList_Impl& CXmlNodeList::impl() const
{
    VELMO_ASSERT(impl_ != nullptr && "an empty CXmlNodeList handle was used");
    return *impl_;
}

bool CXmlNodeList::IsValid() const
{
    // Any list from make_list is valid, even an empty one. Only a list taken from an invalid node
    // is not.
    return impl().has_node_set;
}

unsigned CXmlNodeList::GetCount() const
{
    return static_cast<unsigned>(impl().elements.size());
}

CXmlNode CXmlNodeList::GetNode(unsigned index) const
{
    const CXmlNodeList_Impl& self = impl();
    // The index must be below GetCount. Each call makes a new handle, which is recorded when the
    // list's document is detached.
    VELMO_ASSERT(index < self.elements.size());
    return xml_impl::make_node(self.document, self.elements[index]);
}

} // namespace velmo
