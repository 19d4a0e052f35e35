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
// Walks an XML document held in memory node by node through irrXML. XmlReader::create first has
// markupIsSound check the raw bytes, because irrXML itself would run past its buffer on broken
// markup, and only then builds the irrXML reader. After that, read moves to the next node and the
// other methods answer for the node it stopped at. Matching of start and end tags is not part of
// that check; xmlElementsNest does it with a full pass of its own.
irr::core::stringc LOCALE_DECIMAL_POINTS(".");
}
}  // namespace irr

namespace Kestra {

namespace {

// Hands the bytes to irrXML in the pieces it asks for. It does not own them, so they must stay in
// place until irrXML has finished reading.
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
        // The last piece may be short: with 10 bytes, position 8 and 6 wanted, it gives 2, and
        // from then on 0.
        size_t count = std::min(size_ - position_, size_t(sizeToRead));
        // An empty document may come with a null pointer, which memcpy must not get even for zero
        // bytes.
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


bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// irrXML scans for closing characters without looking for the end of its buffer, so a document
// whose markup is cut off or malformed makes it read past the end. It is therefore handed only
// documents whose markup has the plain forms below; anything else is refused here.
//   <?...>   <!...> of 8 characters or more, without "<" inside   <![CDATA[...]]>   </name>
//   <name (ws+ attr ws* = ws* "..." | '...')* ws* (> | />)
bool markupIsSound(const char* p, size_t size, std::string& error)
{
    const char* end = p + size;
    // FF FE also begins little-endian UTF-32. The big-endian mark of UTF-32 begins with zero
    // bytes, so the next check catches it. A UTF-8 mark passes as plain text.
    if (size >= 2 && ((p[0] == '\xFF' && p[1] == '\xFE') || (p[0] == '\xFE' && p[1] == '\xFF'))) {
        error = "UTF-16 or UTF-32 text";
        return false;
    }
    if (std::memchr(p, 0, size)) {
        error = "a zero byte in the text";
        return false;
    }
    auto fail = [&](const char* why) {
        error = why;
        return false;
    };
    // Looser than XML's own rule for names: whatever does not delimit markup counts, so a name may
    // start with a digit.
    auto isNameChar = [](char c) {
        return !isXmlSpace(c) && c != '>' && c != '/' && c != '<' && c != '=' && c != '"' && c != '\'';
    };
    // At the top of each round p stands just past the last piece of markup, or at the start. Text
    // up to the next "<" is skipped unchecked, so a stray ">" in it does no harm. When p has
    // reached the end, the search covers zero bytes and the loop ends.
    while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) != nullptr) {
        ++p;
        if (p == end)
            return fail("markup cut off at the end");
        if (*p == '?') {
            // The first ">" closes it, with or without a "?" before it.
            p = static_cast<const char*>(std::memchr(p, '>', size_t(end - p)));
            if (!p)
                return fail("processing instruction not closed");
        } else if (*p == '!') {
            if (end - p >= 2 && p[1] == '[') {
                // irrXML takes every "<![" for CDATA and ends it only at "]]>".
                if (end - p < 8 || std::memcmp(p, "![CDATA[", 8) != 0)
                    return fail("\"<![\" that does not open a CDATA section");
                const char* q = p + 8;
                // Testing q + 2 keeps all three compared characters inside the data. Markup within
                // the section is not looked at, so "<" is allowed there.
                while (q + 2 < end && !(q[0] == ']' && q[1] == ']' && q[2] == '>'))
                    ++q;
                if (q + 2 >= end)
                    return fail("CDATA section not closed");
                p = q + 2;
            } else {
                // A comment or declaration ends at its first ">". irrXML skips three characters
                // before it looks and cuts two at each end, so anything shorter than
                // "<!-- x -->" minus one makes it misread.
                const char* q = p;
                while (q < end && *q != '>' && *q != '<')
                    ++q;
                if (q == end || *q == '<')
                    return fail("comment or declaration not closed, or holding \"<\"");
                // The count runs from "!" up to the ">": "<!---->" gives 5 and is refused,
                // "<!--ab-->" gives 7 and passes.
                if (q - p < 7)
                    return fail("comment or declaration too short");
                p = q;
            }
        } else if (*p == '/') {
            const char* q = ++p;
            while (q < end && isNameChar(*q))
                ++q;
            if (q == p)
                return fail("end tag without a name");
            // White space before the ">" is refused too, so "</a >" does not pass.
            if (q == end || *q != '>')
                return fail("end tag not closed right after its name");
            p = q;
        } else {
            const char* q = p;
            while (q < end && isNameChar(*q))
                ++q;
            if (q == p)
                return fail("element without a name");
            // Each round takes one attribute, or finds the end of the element and leaves q on its
            // ">".
            for (;;) {
                const char* beforeSpace = q;
                while (q < end && isXmlSpace(*q))
                    ++q;
                if (q == end)
                    return fail("element not closed");
                if (*q == '>')
                    break;
                if (*q == '/') {
                    if (q + 1 == end || q[1] != '>')
                        return fail("\"/\" inside an element");
                    ++q;
                    break;
                }
                // No space was skipped and the element has not ended: this stops a="1"b="2" at the
                // b, and also a name followed directly by "=" or a quote.
                if (q == beforeSpace)
                    return fail("attributes need white space between them");
                const char* name = q;
                while (q < end && isNameChar(*q))
                    ++q;
                if (q == name)
                    return fail("malformed attribute");
                while (q < end && isXmlSpace(*q))
                    ++q;
                if (q == end || *q != '=')
                    return fail("attribute without \"=\"");
                ++q;
                while (q < end && isXmlSpace(*q))
                    ++q;
                if (q == end || (*q != '"' && *q != '\''))
                    return fail("attribute value not quoted");
                // Only the quote that opened the value closes it, so the other quote, "<" and ">"
                // may stand inside, as in a="x>y".
                const char* close = static_cast<const char*>(std::memchr(q + 1, *q, size_t(end - q - 1)));
                if (!close)
                    return fail("attribute value not closed");
                q = close + 1;
            }
            p = q;
        }
        // Every branch above leaves p on the closing ">", and this steps past it.
        ++p;
    }
    return true;
}

}  // namespace

struct XmlReader::Impl {
    std::unique_ptr<irr::io::IrrXMLReader> reader;
};

XmlReader::XmlReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Must stay in this file: unique_ptr can delete an Impl only where the struct is complete.
XmlReader::~XmlReader() = default;

std::unique_ptr<XmlReader> XmlReader::create(const void* data, size_t size, std::string* error)
{
    std::string why;
    // Null data is accepted with size 0, and an empty document skips the markup check. The upper
    // limit keeps the callback's counts and its size within an int.
    if ((!data && size > 0) || size > size_t(INT_MAX) - 8)
        why = "no data, or too much";
    else if (size > 0)
        markupIsSound(static_cast<const char*>(data), size, why);
    // An empty text means success, so each refusal above has to set one; that is why the result of
    // markupIsSound is not used.
    if (!why.empty()) {
        if (error)
            *error = why;
        return nullptr;
    }
    // irrXML copies the whole input while it is built, so the callback can live on the stack.
    MemoryReadCallBack callback(data, size);
    auto impl = std::make_unique<Impl>();
    impl->reader.reset(irr::io::createIrrXMLReader(&callback, false));
    if (!impl->reader) {
        if (error)
            *error = "the XML reader could not be built";
        return nullptr;
    }
    return std::unique_ptr<XmlReader>(new XmlReader(std::move(impl)));
}

bool XmlReader::read()
{
    // The strings the other methods return belong to the irrXML reader. Copy whatever is needed
    // beyond the next call of this.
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
    // Processing instructions such as the <?xml ...?> line end up here.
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
    // A missing attribute and one holding "0" both give 0; a caller that must tell them apart asks
    // attribute first.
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

// Keeps the names of the elements still open on a stack. For <a><b></a> it holds a and b when </a>
// arrives, and b on top does not match, so the result is false. More than one outermost element is
// accepted, and error is left alone on success.
bool xmlElementsNest(const void* data, size_t size, std::string& error)
{
    std::unique_ptr<XmlReader> reader = XmlReader::create(data, size, &error);
    if (!reader)
        return false;
    std::vector<std::string> open;
    bool sawElement = false;
    while (reader->read()) {
        switch (reader->nodeType()) {
        case XmlReader::Element:
            sawElement = true;
            // irrXML reports no end for an element like <a/>, so pushing it would leave it open
            // for ever.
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
        // Names the innermost open element: for <a><b> that is b.
        error = "element <" + open.back() + "> is not closed";
        return false;
    }
    return true;
}

}  // namespace Kestra
