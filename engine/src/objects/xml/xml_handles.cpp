// Making node and list handles, and attaching an element made by CreateNode
// with every handle taken on it.
#include "objects/xml/xml_impl.h"

#include <algorithm>
#include <unordered_map>

namespace velmo::xml_impl {

namespace {

// Records a handle on a detached document; the records of handles that are
// gone are dropped before the list would grow.
template <class Handle>
void record(std::vector<std::weak_ptr<Handle>>& records, const std::shared_ptr<Handle>& handle)
{
    if (records.size() == records.capacity()) {
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [](const std::weak_ptr<Handle>& gone) { return gone.expired(); }),
                      records.end());
    }
    records.push_back(handle);
}

using copy_map = std::unordered_map<const void*, pugi::xml_node>;

// Pairs every element of the subtree at `original` with its counterpart in
// `copy`, a copy of that subtree.  Iterative: a subtree may nest deeper than
// the stack allows.
copy_map pair_copies(const pugi::xml_node& original, const pugi::xml_node& copy)
{
    copy_map pairs;
    pugi::xml_node from = original;
    pugi::xml_node to = copy;
    for (;;) {
        if (from.type() == pugi::node_element)
            pairs.emplace(from.internal_object(), to);
        if (from.first_child()) {
            from = from.first_child();
            to = to.first_child();
            continue;
        }
        while (from != original && !from.next_sibling()) {
            from = from.parent();
            to = to.parent();
        }
        if (from == original)
            return pairs;
        from = from.next_sibling();
        to = to.next_sibling();
    }
}

pugi::xml_node copy_of(const copy_map& pairs, const pugi::xml_node& element)
{
    const auto found = pairs.find(element.internal_object());
    return found != pairs.end() ? found->second : pugi::xml_node();
}

} // namespace

CXmlNode make_node(const std::shared_ptr<xml_document>& document, const pugi::xml_node& element)
{
    auto impl = std::make_shared<CXmlNode_Impl>();
    impl->document = document;
    impl->element = element;
    if (document->detached)
        record(document->node_handles, impl);
    return CXmlNode(std::move(impl));
}

CXmlNodeList make_list(const std::shared_ptr<xml_document>& document, const pugi::xml_node& context,
                       const std::string& xpath)
{
    auto impl = std::make_shared<CXmlNodeList_Impl>();
    impl->document = document;
    select_elements(context, xpath, impl->elements, false);
    // A result that is not a node set still gives a valid, empty list.
    impl->has_node_set = true;
    if (document->detached)
        record(document->list_handles, impl);
    return CXmlNodeList(std::move(impl));
}

CXmlNode make_detached_element(const char* tag)
{
    auto document = std::make_shared<xml_document>();
    document->detached = true;
    const pugi::xml_node element = document->tree.append_child(tag != nullptr ? tag : "");
    return make_node(document, element);
}

bool attach(const CXmlNode_Impl& parent, CXmlNode_Impl& child)
{
    // The detached document stays alive until its handles have moved.
    const std::shared_ptr<xml_document> source = child.document;
    const std::shared_ptr<xml_document> target = parent.document;
    pugi::xml_node into = parent.element;
    const pugi::xml_node copy = into.append_copy(child.element);
    if (!copy)
        return false;
    const copy_map pairs = pair_copies(child.element, copy);
    for (const std::weak_ptr<CXmlNode_Impl>& record_of : source->node_handles) {
        if (const std::shared_ptr<CXmlNode_Impl> handle = record_of.lock()) {
            handle->element = copy_of(pairs, handle->element);
            handle->document = target;
            if (target->detached)
                record(target->node_handles, handle);
        }
    }
    for (const std::weak_ptr<CXmlNodeList_Impl>& record_of : source->list_handles) {
        if (const std::shared_ptr<CXmlNodeList_Impl> list = record_of.lock()) {
            for (pugi::xml_node& element : list->elements)
                element = copy_of(pairs, element);
            list->document = target;
            if (target->detached)
                record(target->list_handles, list);
        }
    }
    source->node_handles.clear();
    source->list_handles.clear();
    source->tree.reset();
    return true;
}

} // namespace velmo::xml_impl
