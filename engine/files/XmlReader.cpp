// The XML reader over bytes in memory, on irrXML. Built as C++17: irrXML's header is not C++20.
#include "engine/files/XmlReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <irrlicht/irrString.h>
#include <irrlicht/irrXML.h>

// irrXML's number conversion reads the decimal points it accepts from this global. Defining it
// here keeps the static link from pulling the rest of the Irrlicht library in for it.
namespace irr {
namespace core {
irr::core::stringc LOCALE_DECIMAL_POINTS(".");
}
}  // namespace irr

namespace Kestra {

namespace {

class MemoryReadCallBack : public irr::io::IFileReadCallBack {
public:
    MemoryReadCallBack(const void* data, size_t size)
        : data_(static_cast<const char*>(data)), size_(size)
    {
    }
    int read(void* buffer, int sizeToRead) override
    {
        if (sizeToRead <= 0)
            return 0;
        size_t count = std::min(size_ - position_, size_t(sizeToRead));
        if (count > 0)
            std::memcpy(buffer, data_ + position_, count);
        position_ += count;
        return int(count);
    }
    long getSize() const override { return long(size_); }

private:
    const char* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace

struct XmlReader::Impl {
    std::unique_ptr<irr::io::IrrXMLReader> reader;
};

XmlReader::XmlReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
XmlReader::~XmlReader() = default;

std::unique_ptr<XmlReader> XmlReader::create(const void* data, size_t size)
{
    if ((!data && size > 0) || size > size_t(INT_MAX) - 8)
        return nullptr;
    // irrXML copies the whole input while it is built, so the callback can live on the stack.
    MemoryReadCallBack callback(data, size);
    auto impl = std::make_unique<Impl>();
    impl->reader.reset(irr::io::createIrrXMLReader(&callback, false));
    if (!impl->reader)
        return nullptr;
    return std::unique_ptr<XmlReader>(new XmlReader(std::move(impl)));
}

bool XmlReader::read()
{
    return impl_->reader->read();
}

XmlReader::NodeType XmlReader::nodeType() const
{
    switch (impl_->reader->getNodeType()) {
    case irr::io::EXN_NONE: return None;
    case irr::io::EXN_ELEMENT: return Element;
    case irr::io::EXN_ELEMENT_END: return ElementEnd;
    case irr::io::EXN_TEXT: return Text;
    case irr::io::EXN_COMMENT: return Comment;
    case irr::io::EXN_CDATA: return CData;
    default: return Unknown;
    }
}

const char* XmlReader::nodeName() const
{
    return impl_->reader->getNodeName();
}

const char* XmlReader::nodeData() const
{
    return impl_->reader->getNodeData();
}

bool XmlReader::isEmptyElement() const
{
    return impl_->reader->isEmptyElement();
}

int XmlReader::attributeCount() const
{
    return int(impl_->reader->getAttributeCount());
}

const char* XmlReader::attribute(const char* name) const
{
    return impl_->reader->getAttributeValue(name);
}

const char* XmlReader::attributeName(int index) const
{
    if (index < 0 || index >= attributeCount())
        return nullptr;
    return impl_->reader->getAttributeName(index);
}

const char* XmlReader::attribute(int index) const
{
    if (index < 0 || index >= attributeCount())
        return nullptr;
    return impl_->reader->getAttributeValue(index);
}

int XmlReader::attributeAsInt(int index) const
{
    if (!attribute(index))
        return 0;
    return impl_->reader->getAttributeValueAsInt(index);
}

int XmlReader::attributeAsInt(const char* name) const
{
    if (!attribute(name))
        return 0;
    return impl_->reader->getAttributeValueAsInt(name);
}

float XmlReader::attributeAsFloat(int index) const
{
    if (!attribute(index))
        return 0.0f;
    return impl_->reader->getAttributeValueAsFloat(index);
}

bool xmlElementsNest(const void* data, size_t size, std::string& error)
{
    std::unique_ptr<XmlReader> reader = XmlReader::create(data, size);
    if (!reader) {
        error = "the XML reader could not be built";
        return false;
    }
    std::vector<std::string> open;
    bool sawElement = false;
    while (reader->read()) {
        switch (reader->nodeType()) {
        case XmlReader::Element:
            sawElement = true;
            if (!reader->isEmptyElement())
                open.emplace_back(reader->nodeName());
            break;
        case XmlReader::ElementEnd:
            if (open.empty() || open.back() != reader->nodeName()) {
                error = std::string("unexpected end tag </") + reader->nodeName() + ">";
                return false;
            }
            open.pop_back();
            break;
        default:
            break;
        }
    }
    if (!sawElement) {
        error = "no element found";
        return false;
    }
    if (!open.empty()) {
        error = "element <" + open.back() + "> is not closed";
        return false;
    }
    return true;
}

}  // namespace Kestra
