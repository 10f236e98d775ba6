#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include <tinyxml.h>

#include "temp_folder.h"
#include "xml_file.h"

namespace {

struct SRead {
    bool ok;
    int errorId, row, column;
    std::string description, printed;
};

auto Fields(const SRead& r) { return std::tie(r.ok, r.errorId, r.row, r.column, r.description, r.printed); }

SRead Describe(bool ok, const TiXmlDocument& doc) {
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return {ok, doc.ErrorId(), doc.ErrorRow(), doc.ErrorCol(), doc.ErrorDesc(), printer.CStr()};
}

}  // namespace

// Whatever TinyXML's own loader makes of a file, ours makes the same:
// documents, errors and where they are.
TEST(XmlFile, ReadsAsTinyXmlsLoaderReads) {
    const std::string cases[] = {
        "<CranePresets><preset Name=\"VX-15\"/></CranePresets>",
        "<?xml version=\"1.0\"?>\r\n<a>\r\n<b x=\"1\"/>\r</a>\r\n",  // CR LF and a lone CR
        std::string("<a>before</a>\0<b/>", 18),                      // a NUL ends the text
        "\xEF\xBB\xBF<a>\xC3\xA9</a>",                               // a byte order mark, UTF-8
        "<a><b></a>",                                                // mismatched tags
        "<a x=\"1\" x=\"2\"/>",
        "   ",
        "",
    };
    TempFolder folder;
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::string path = folder.File("file.xml");
        folder.Write("file.xml", text);
        TiXmlDocument theirs, ours;
        SRead expected = Describe(theirs.LoadFile(path.c_str()), theirs);
        SRead got = Describe(LoadXmlFile(ours, path), ours);
        EXPECT_EQ(Fields(got), Fields(expected));
    }
    TiXmlDocument missing;
    EXPECT_FALSE(LoadXmlFile(missing, folder.File("none.xml")));
    EXPECT_EQ(missing.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
}
