// An XML reader over bytes in memory (irrXML underneath), and a check that elements nest properly.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace Kestra {

class XmlReader {
public:
    enum NodeType { None, Element, ElementEnd, Text, Comment, CData, Unknown };

    // A reader over `size` bytes (it keeps its own copy). Null, with the reason in `error`, when
    // the markup is cut off or malformed in a way irrXML would read past its buffer on (irrXML
    // itself never reports errors), or when no reader can be built.
    static std::unique_ptr<XmlReader> create(const void* data, size_t size,
                                             std::string* error = nullptr);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Moves to the next node; false at the end of the input.
    bool read();
    NodeType nodeType() const;
    // The element's name, or the character data of a text node.
    const char* nodeName() const;
    const char* nodeData() const;
    bool isEmptyElement() const;

    // Attributes are read only on element nodes (irrXML keeps the previous element's otherwise).
    int attributeCount() const;
    // Null when the element has no such attribute.
    const char* attribute(const char* name) const;
    const char* attributeName(int index) const;
    const char* attribute(int index) const;
    // irrXML's own conversions (decimal integers, floats with "."); 0 for a missing attribute.
    int attributeAsInt(int index) const;
    int attributeAsInt(const char* name) const;
    float attributeAsFloat(int index) const;

private:
    struct Impl;
    explicit XmlReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Walks the document and checks that it holds at least one element and that every end tag closes
// the element open at that point. irrXML reports no errors itself, so readers use this to tell a
// damaged file from a good one. On failure `error` says what is wrong.
bool xmlElementsNest(const void* data, size_t size, std::string& error);

}  // namespace Kestra
