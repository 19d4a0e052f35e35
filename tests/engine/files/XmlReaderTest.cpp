// The XML reader: well-formed documents read node by node; malformed markup is refused before irrXML sees it.
#include "engine/files/XmlReader.h"

#include <gtest/gtest.h>

#include <cstring>

using Kestra::XmlReader;

TEST(XmlReader, ReadsElementsAttributesAndText)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<!-- a note -->\n<root a='1' b = \"two\">"
                      "x &lt; y<![CDATA[raw]]><leaf/></root>";
    auto reader = XmlReader::create(xml.data(), xml.size());
    ASSERT_NE(reader, nullptr);
    std::string seen;
    while (reader->read()) {
        switch (reader->nodeType()) {
        case XmlReader::Element:
            seen += std::string("<") + reader->nodeName() + (reader->isEmptyElement() ? "/" : "") + ">";
            if (reader->attributeCount() == 2)
                seen += std::string("[") + reader->attributeName(1) + "=" + reader->attribute(1) + "]";
            break;
        case XmlReader::ElementEnd: seen += std::string("</") + reader->nodeName() + ">"; break;
        case XmlReader::Text: seen += std::string("'") + reader->nodeData() + "'"; break;
        case XmlReader::CData: seen += "cdata"; break;
        case XmlReader::Comment: seen += "comment"; break;
        default: break;
        }
    }
    EXPECT_EQ(seen, "comment<root>[b=two]'x < y'cdata<leaf/></root>");
}

TEST(XmlReader, RefusesMarkupIrrXmlWouldReadPastItsBufferOn)
{
    const char* cases[] = {
        "<a>text<</te",           // element cut off
        "<!\">Qg",                // short declaration
        "<!--x--><a/>",           // comment shorter than irrXML's skips
        "<a><![x]]></a>",         // "<![" that is not CDATA
        "<a><![CDATA[open</a>",   // CDATA not closed
        "<a></a",                 // end tag cut off
        "<a></a ><b/>",           // end tag with a blank
        "<a b>",                  // attribute without a value
        "<a b='1'c='2'/>",        // attributes run together
        "<a b='1/>",              // value not closed
        "<a / >",                 // stray "/"
        "<>",
        "<?xml version",
        "\xFF\xFE<\0a\0/\0>\0",   // UTF-16
    };
    for (const char* xml : cases) {
        std::string error;
        size_t size = std::char_traits<char>::length(xml);
        if (xml[0] == '\xFF')
            size = 10;
        EXPECT_EQ(XmlReader::create(xml, size, &error), nullptr) << xml;
        EXPECT_FALSE(error.empty()) << xml;
        EXPECT_FALSE(Kestra::xmlElementsNest(xml, size, error)) << xml;
    }
}

TEST(XmlReader, NestingCheck)
{
    const std::pair<const char*, bool> cases[] = {
        {"<a><b/><c></c></a>", true}, {"<a><b></a></b>", false}, {"<a>", false},
        {"</a>", false}, {"just text", false}, {"<a/><b/>", true},
    };
    for (const auto& [xml, nests] : cases) {
        std::string error;
        EXPECT_EQ(Kestra::xmlElementsNest(xml, std::strlen(xml), error), nests) << xml << ": " << error;
    }
}
