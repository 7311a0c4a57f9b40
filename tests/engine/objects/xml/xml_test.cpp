// The XML layer: selections and their rewrites, invalid handles, getters and
// setters with their text forms, printing, parsing failures, building trees
// from created elements and the atomic save.
#include "../../kernel/file_system/file_system_fixture.h"

#include "core/assert.h"
#include "objects/xml.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>

#include <pugixml.hpp>
#include <sys/resource.h>
#include <sys/stat.h>

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

// Leaf ids 1, 2, 3 come in document order. The first Child sits under Ini and the second under
// Group. Values holds one attribute for each getter syntax tested below.
const char* const document_text = R"(<?xml version="1.0"?>
<Ini version="3">
    <Child name="first">
        <Leaf id="1"/>
    </Child>
    <Group>
        <Child name="second">
            <Leaf id="2"/>
        </Child>
        <Leaf id="3"/>
    </Group>
    <Item n="1"/><Item n="2"/><Item n="3"/>
    <Text>  two  blanks
	and a tab  </Text>
    <Blank>   </Blank>
    <Values int="42" hex="FF808080" neg="-7" float="1.25" word="abc" yes="true" no="0"
            scale="2" scale3="2 3 4" size="5" point="3, 4" rect="10, 20, 30, 40" short_rect="1 2 3"
            edges="1,2,3,4"/>
</Ini>
)";

// The names in the current folder, sorted.
std::vector<std::string> folder_names()
{
    // Lists the working folder, where the save tests expect to find only the files they wrote.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A document of `count` elements, printed well over `count` * 20 bytes.
std::string wide_document(int count)
{
    // Each Score is at least 32 characters, so 2000 of them pass the 4 KiB file limit of the save
    // tests many times over.
    std::string text = "<Scores>";
    for (int i = 0; i < count; ++i)
        text += "<Score name=\"player\" value=\"" + std::to_string(i) + "\"/>";
    return text + "</Scores>";
}

// Counts the blocks pugixml takes from the heap while it is alive.
class PugiBlocks {
public:
    // Keeps pugixml's current allocators to put back on destruction, then routes every later
    // pugixml allocation through the counting functions.
    PugiBlocks()
        : previous_allocate_(pugi::get_memory_allocation_function()),
          previous_deallocate_(pugi::get_memory_deallocation_function())
    {
        pugi::set_memory_management_functions(&Allocate, &Deallocate);
    }
    ~PugiBlocks() { pugi::set_memory_management_functions(previous_allocate_, previous_deallocate_); }
    // A copy would put the allocators back a second time.
    PugiBlocks(const PugiBlocks&) = delete;
    PugiBlocks& operator=(const PugiBlocks&) = delete;

    // Blocks taken minus blocks given back since counting started.
    static long Live() { return live_; }

private:
    // The counter is static because pugixml's hooks are plain function pointers with no room for
    // an object. Failed allocations and null frees leave it unchanged.
    static void* Allocate(std::size_t size)
    {
        void* block = std::malloc(size);
        live_ += block != nullptr ? 1 : 0;
        return block;
    }
    static void Deallocate(void* block)
    {
        live_ -= block != nullptr ? 1 : 0;
        std::free(block);
    }

    static inline long live_ = 0;
    pugi::allocation_function previous_allocate_;
    pugi::deallocation_function previous_deallocate_;
};

class XmlTest : public FileSystemFixture {
protected:
    void SetUp() override
    {
        FileSystemFixture::SetUp();
        // The log is cleared after the fixture's setup, so each test sees only its own lines.
        Create(nullptr);
        log_.Clear();
    }
};

TEST_F(XmlTest, DocumentSelectionsAreAbsolute)
{
    // With true, the first argument is parsed as XML text; with false, as in the file tests, it is
    // opened as a path.
    CXmlFile file(document_text, true);
    struct Case {
        const char* xpath;
        bool found;
    };
    // On the document a plain name is looked up from the root. "Ini/Group" matches, but "Child"
    // does not, though Child elements exist deeper.
    const Case cases[] = {
        {"Ini", true}, {"/Ini", true}, {"//Ini", true}, {"Ini/Group", true},
        {"Child", false}, // "/Child": not the root
        {"//Child", true}, {"Missing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file.SelectNode(c.xpath).IsValid(), c.found) << c.xpath;
    EXPECT_EQ(file.SelectNode("Ini").GetInt("version", 0), 3);
    // All three Leaf elements, at any depth.
    EXPECT_EQ(file.SelectNodes("//Leaf").GetCount(), 3u);
}

TEST_F(XmlTest, ElementSelectionsAreRelativeUnlessTheyHoldASlash)
{
    CXmlFile file(document_text, true);
    const CXmlNode group = file.SelectNode("Ini/Group");
    ASSERT_TRUE(group.IsValid());

    // A plain name: the element's own children only.
    const CXmlNodeList children = group.SelectNodes("Child");
    // Group's own children are one Child, named "second", and one Leaf with id 3.
    ASSERT_EQ(children.GetCount(), 1u);
    EXPECT_EQ(children.GetNode(0).GetString("name", ""), "second");
    EXPECT_EQ(group.SelectNodes("Leaf").GetCount(), 1u);

    // A/B: every B under any A in the whole document, in document order.
    const CXmlNodeList leaves = group.SelectNodes("Child/Leaf");
    // The ids are 1 and 2, and the first Child lies outside Group, so a name with a slash is
    // searched across the whole document. SelectNode takes the first match, id 1.
    ASSERT_EQ(leaves.GetCount(), 2u);
    EXPECT_EQ(leaves.GetNode(0).GetInt("id", 0), 1);
    EXPECT_EQ(leaves.GetNode(1).GetInt("id", 0), 2);
    EXPECT_EQ(group.SelectNode(std::string("Child/Leaf")).GetInt("id", 0), 1);

    // Absolute and "//" expressions are used as given.
    EXPECT_EQ(group.SelectNodes("/Ini/Item").GetCount(), 3u);
    // ".//Leaf" stays relative to Group: Leaf 2 inside its Child plus Leaf 3, two in all.
    EXPECT_EQ(group.SelectNodes(".//Leaf").GetCount(), 2u);
}

TEST_F(XmlTest, ResultsThatAreNoNodeSetGiveInvalidHandles)
{
    CXmlFile file(document_text, true);
    const CXmlNode root = file.SelectNode("Ini");
    // A number, a string, a boolean, a syntax error, an empty expression, an attribute and a text
    // node: none of them is a set of elements.
    for (const char* xpath : {"count(Item)", "name(.)", "1 = 1", "Item[[", "", "@version", "Text/text()"}) {
        SCOPED_TRACE(xpath);
        EXPECT_FALSE(root.SelectNode(xpath).IsValid());
        const CXmlNodeList list = root.SelectNodes(xpath);
        // A non-element expression on a valid element gives a valid but empty list. On an invalid
        // element the list itself is invalid.
        EXPECT_TRUE(list.IsValid());
        EXPECT_EQ(list.GetCount(), 0u);
    }
    EXPECT_FALSE(file.SelectNode("count(//Item)").IsValid());
}

TEST_F(XmlTest, InvalidHandlesAnswerWithDefaults)
{
    CXmlFile file(document_text, true);
    const CXmlNode missing = file.SelectNode("Ini/Nothing");
    ASSERT_FALSE(missing.IsValid());
    const CXmlNode values = file.SelectNode("Ini/Values");
    // An invalid element and a valid element lacking the attribute both answer with the given
    // default.
    for (const CXmlNode& node : {missing, values}) {
        EXPECT_EQ(node.GetString("absent", "dflt"), "dflt");
        EXPECT_EQ(node.GetInt("absent", 5), 5);
        EXPECT_EQ(node.GetHex("absent", 0xABu), 0xABu);
        EXPECT_EQ(node.GetFloat("absent", 2.5f), 2.5f);
        EXPECT_EQ(node.GetBool("absent", true), true);
        EXPECT_EQ(node.GetScale2f("absent", {7, 8}), core::vector2f(7, 8));
        EXPECT_EQ(node.GetSize2i("absent", {7, 8}), core::size2i(7, 8));
        EXPECT_EQ(node.GetPoint2f("absent", {7, 8}), core::point2f(7, 8));
        EXPECT_EQ(node.GetVector2f("absent", {7, 8}), core::vector2f(7, 8));
        EXPECT_EQ(node.GetRect2f("absent", {1, 2, 3, 4}), core::rect2f(1, 2, 3, 4));
        EXPECT_EQ(node.GetEdges2i("absent", {1, 2, 3, 4}), core::rect2i(1, 2, 3, 4));
        std::string text = "untouched";
        int number = 0;
        // The Query forms write the default into the out parameter and return false.
        EXPECT_FALSE(node.QueryString("absent", text, "dflt"));
        EXPECT_EQ(text, "dflt");
        EXPECT_FALSE(node.QueryInt("absent", number, 9));
        EXPECT_EQ(number, 9);
    }
    std::string text = "untouched";
    // QueryText on an invalid element leaves its out parameter as it was, unlike QueryString
    // above.
    EXPECT_FALSE(missing.QueryText(text));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(missing.GetText(), "");
    EXPECT_EQ(missing.GetTextInt(), 0);
    CXmlNode writable = missing;
    // Setters on an invalid handle refuse by returning false.
    EXPECT_FALSE(writable.SetInt("a", 1));
    EXPECT_FALSE(writable.SetValue("tag"));
    EXPECT_FALSE(writable.RemoveChildren());
    const CXmlNodeList list = missing.SelectNodes("Leaf");
    EXPECT_FALSE(list.IsValid());
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_FALSE(missing.SelectNode("Leaf").IsValid());
}

TEST_F(XmlTest, EmptyHandlesStopTheProgram)
{
    // A default-made handle is not an invalid selection. Any use of it throws crush_exception,
    // whereas an invalid one answers with defaults.
    const CXmlNode empty;
    EXPECT_THROW(empty.IsValid(), core::crush_exception);
    EXPECT_THROW(empty.GetInt("a", 0), core::crush_exception);
    EXPECT_THROW(CXmlNodeList().GetCount(), core::crush_exception);
}

TEST_F(XmlTest, TypedGettersReadTheValueSyntax)
{
    CXmlFile file(document_text, true);
    const CXmlNode v = file.SelectNode("Ini/Values");
    EXPECT_EQ(v.GetInt("int", 0), 42);
    EXPECT_EQ(v.GetInt("neg", 0), -7);
    // "1.25" read as an integer gives 1.
    EXPECT_EQ(v.GetInt("float", 0), 1);
    EXPECT_EQ(v.GetHex("hex", 0), 0xFF808080u);
    // "abc" reads as hexadecimal 0xABC. "true" starts with a letter that is no hex digit and falls
    // back to the default.
    EXPECT_EQ(v.GetHex("word", 5), 0xABCu);
    EXPECT_EQ(v.GetHex("yes", 5), 5u) << "no hexadecimal digits: the default";
    EXPECT_EQ(v.GetFloat("float", 0), 1.25f);
    // Through GetFloat, a present attribute that is not a number reads as 0, whereas GetHex
    // returned its default.
    EXPECT_EQ(v.GetFloat("word", 9), 0.0f) << "a present word reads as 0";
    EXPECT_TRUE(v.GetBool("yes", false));
    EXPECT_FALSE(v.GetBool("no", true));
    // One number fills both parts of a scale; "2 3 4" keeps the first two.
    EXPECT_EQ(v.GetScale2f("scale", {}), core::vector2f(2, 2));
    EXPECT_EQ(v.GetScale2i("scale3", {}), core::vector2i(2, 3));
    // A single number is not a size: the default (9, 9) comes back.
    EXPECT_EQ(v.GetSize2f("size", {9, 9}), core::size2f(9, 9));
    // A comma followed by a blank between numbers is accepted.
    EXPECT_EQ(v.GetPoint2i("point", {}), core::point2i(3, 4));
    // Rectangles are written as x, y, width, height and stored as edges: 10 + 30 = 40 and 20 + 40
    // = 60.
    EXPECT_EQ(v.GetRect2f("rect", {}), core::rect2f(10, 20, 40, 60));
    // With only three numbers the result is the empty rectangle, not the default.
    EXPECT_EQ(v.GetRect2i("short_rect", {1, 1, 1, 1}), core::rect2i()) << "fewer than four numbers: zero";
    // Edges are taken as written, with no width or height added.
    EXPECT_EQ(v.GetEdges2f("edges", {}), core::rect2f(1, 2, 3, 4));
    bool flag = false;
    EXPECT_TRUE(v.QueryBool("yes", flag, false));
    EXPECT_TRUE(flag);
    float number = 0;
    EXPECT_TRUE(v.QueryFloat("float", number, 0));
    EXPECT_EQ(number, 1.25f);
}

TEST_F(XmlTest, TextIsKeptExactly)
{
    CXmlFile file(document_text, true);
    std::string text;
    ASSERT_TRUE(file.SelectNode("Ini/Text").QueryText(text));
    // Blanks, the newline and the tab are kept, neither trimmed nor collapsed.
    EXPECT_EQ(text, "  two  blanks\n\tand a tab  ");
    core::ustring wide;
    ASSERT_TRUE(file.SelectNode("Ini/Text").QueryText(wide));
    EXPECT_EQ(wide, text);
    EXPECT_EQ(file.SelectNode("Ini/Blank").GetText(), "   ");
    EXPECT_FALSE(file.SelectNode("Ini/Group").QueryText(text)) << "an element child is no text";

    CXmlFile numbers("<N><I> 12 </I><F>2.5e1</F></N>", true);
    int i = 0;
    float f = 0;
    // " 12 " reads as 12 despite the blanks, and "2.5e1" reads as 25.
    EXPECT_TRUE(numbers.SelectNode("N/I").QueryText(i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(numbers.SelectNode("N/F").QueryText(f));
    EXPECT_EQ(f, 25.0f);
    EXPECT_EQ(numbers.SelectNode("N/F").GetTextFloat(), 25.0f);
}

TEST_F(XmlTest, SettersWriteTheirTextForms)
{
    // Numbers are written in the C locale whatever the user's is.
    const char* user_locale = nullptr;
    // Tries a few locales that write a comma as the decimal separator. If none is installed, the
    // test still runs in the current locale.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            user_locale = name;
            break;
        }
    }
    CXmlFile file;
    CXmlNode root = file.CreateRoot("Root");
    ASSERT_TRUE(root.IsValid());
    struct Case {
        std::function<bool(CXmlNode&)> set;
        const char* attribute;
        const char* text;
    };
    // Floats are written with six decimals, "1.500000", whatever LC_NUMERIC says. "a & b" reads
    // back unescaped. The last case sets "i" again, replacing -3 with 7.
    const Case cases[] = {
        {[](CXmlNode& n) { return n.SetFloat("f", 1.5f); }, "f", "1.500000"},
        {[](CXmlNode& n) { return n.SetFloat("g", -0.25f); }, "g", "-0.250000"},
        {[](CXmlNode& n) { return n.SetInt("i", -3); }, "i", "-3"},
        {[](CXmlNode& n) { return n.SetBool("t", true); }, "t", "1"},
        {[](CXmlNode& n) { return n.SetBool("b", false); }, "b", "0"},
        {[](CXmlNode& n) { return n.SetString("s", std::string("a & b")); }, "s", "a & b"},
        {[](CXmlNode& n) { return n.SetInt("i", 7); }, "i", "7"}, // replaces, does not add
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.set(root));
        EXPECT_EQ(root.GetString(c.attribute, "?"), c.text);
    }
    EXPECT_EQ(root.GetFloat("f", 0), 1.5f);
    // Puts the C locale back so later tests parse numbers normally.
    if (user_locale != nullptr)
        std::setlocale(LC_NUMERIC, "C");

    EXPECT_TRUE(root.SetValue("Renamed"));
    // SetValue changes the element's tag, so only the new name is found.
    EXPECT_TRUE(file.SelectNode("Renamed").IsValid()) << "SetValue replaces the tag";
    EXPECT_FALSE(file.SelectNode("Root").IsValid());
    // A float given as the tag is written in the same six-decimal form, as the printed text shows.
    EXPECT_TRUE(root.SetValue(1.5f));
    core::dynamic_interface<core::buffer> printed(new core::buffer());
    ASSERT_TRUE(file.Write(kernel_file_system->WriteBuffer(printed)));
    const std::string text(reinterpret_cast<const char*>(printed->data()), printed->size());
    EXPECT_NE(text.find("<1.500000 "), std::string::npos) << text;
}

TEST_F(XmlTest, WritePrintsFourBlanksPerLevel)
{
    CXmlFile file;
    CXmlNode root = file.CreateRoot("Root");
    root.SetInt("a", 1);
    CXmlNode child = file.AppendNode(root, "Child");
    file.AppendNode(child, "Leaf");
    core::dynamic_interface<core::buffer> printed(new core::buffer());
    ASSERT_TRUE(file.Write(kernel_file_system->WriteBuffer(printed)));
    const std::string text(reinterpret_cast<const char*>(printed->data()), printed->size());
    // The declaration comes first, then four blanks per level, empty elements as "<Leaf />" and a
    // newline after every line.
    EXPECT_EQ(text, "<?xml version=\"1.0\"?>\n<Root a=\"1\">\n    <Child>\n        <Leaf />\n    </Child>\n</Root>\n");

    CXmlFile empty;
    // A document with no root prints nothing, and Write answers false.
    EXPECT_FALSE(empty.Write(kernel_file_system->WriteBuffer(printed))) << "an empty document prints nothing";
}

TEST_F(XmlTest, CreatedNodesAreLinkedByAppendChild)
{
    CXmlFile file;
    CXmlNode root = file.CreateRoot("Root");
    // CreateNode makes an element that belongs to no tree until it is appended.
    CXmlNode item = file.CreateNode("Item");
    ASSERT_TRUE(item.IsValid());
    EXPECT_FALSE(file.SelectNode("Root/Item").IsValid()) << "not linked yet";
    item.SetInt("before", 1);
    // The copy names the same element as `item`, so changes through it reach the linked element.
    CXmlNode copy = item;
    ASSERT_TRUE(root.AppendChild(item));
    copy.SetInt("after", 2); // every copy of the handle follows the linked element
    const CXmlNode linked = file.SelectNode("Root/Item");
    EXPECT_EQ(linked.GetInt("before", 0), 1);
    EXPECT_EQ(linked.GetInt("after", 0), 2);
    // The selected element already has a parent, so appending it again is refused.
    EXPECT_FALSE(root.AppendChild(linked)) << "a linked element cannot be linked again";

    file.AppendNode(root, "Item");
    file.AppendNode(root, "Other");
    // Root now holds the linked Item, a second Item and Other.
    EXPECT_EQ(file.SelectNodes("Root/*").GetCount(), 3u);
    EXPECT_TRUE(root.RemoveChildren());
    EXPECT_EQ(file.SelectNodes("Root/*").GetCount(), 0u);
}

TEST_F(XmlTest, HandlesKeepTheDocumentAlive)
{
    CXmlNode leaf;
    CXmlNodeList items;
    {
        CXmlFile file(document_text, true);
        // The handles outlive the CXmlFile, which leaves scope before they are read. The first
        // Leaf in document order has id 1.
        leaf = file.SelectNode("//Leaf");
        items = file.SelectNodes("Ini/Item");
    }
    EXPECT_EQ(leaf.GetInt("id", 0), 1);
    // Item index 2 is the third one, with n = 3.
    EXPECT_EQ(items.GetNode(2).GetInt("n", 0), 3);
}

TEST_F(XmlTest, OpenReadsThroughTheFileSystem)
{
    write_bytes("Settings/doc.xml", to_bytes(document_text));
    CXmlFile file("Settings/doc.xml", false);
    EXPECT_EQ(file.GetName(), "Settings/doc.xml");
    EXPECT_EQ(file.SelectNode("Ini").GetInt("version", 0), 3);

    CXmlFile missing(std::string("missing.xml"), false);
    // A missing file leaves an empty document and an error line without stopping the program.
    EXPECT_FALSE(missing.SelectNode("Ini").IsValid());
    EXPECT_TRUE(log_.Contains("Error: failed to open xml file 'missing.xml'!")) << log_.Dump();
}

TEST_F(XmlTest, ContentWithoutTerminatingZeroParsesTheSame)
{
    const std::string text = "<A b=\"1\"><C/></A>";
    for (const bool terminated : {false, true}) {
        // The same text is given with and without its terminating zero in the size, and both must
        // parse alike.
        const std::size_t size = text.size() + (terminated ? 1 : 0);
        CXmlFile file(kernel_file_system->ReadMemory(text.c_str(), size, nullptr), "memory");
        EXPECT_EQ(file.SelectNode("A").GetInt("b", 0), 1) << terminated;
        EXPECT_TRUE(file.SelectNode("A/C").IsValid()) << terminated;
    }
}

TEST_F(XmlTest, MalformedGameContentIsACrashReport)
{
    write_bytes("bad.xml", to_bytes("<A><B></A>"));
    write_bytes("empty.xml", {});
    // A malformed file and an empty file on disk both throw; ADD_FAILURE runs only if the
    // constructor returns.
    for (const char* name : {"bad.xml", "empty.xml"}) {
        try {
            CXmlFile file(name, false);
            ADD_FAILURE() << "Verify " << name << " stops the program";
        } catch (const core::crush_exception& report) {
            // rfind from position 0 checks that the message starts with the prefix.
            EXPECT_EQ(std::string(report.what()).rfind(std::string("xml file '") + name + "' - parse error '", 0), 0u)
                << report.what();
            // file() names the source that made the report, not the XML file.
            EXPECT_EQ(report.file(), "engine/src/objects/tiny_xml");
        }
    }
}

TEST_F(XmlTest, PlayerFilesCanBeParsedWithoutStopping)
{
    // An unfinished element, so the parse fails.
    write_bytes("hiscores.xml", to_bytes("<Hiscores><Score"));
    CXmlFile file;
    // TryOpen logs the parse error and returns false instead of throwing.
    EXPECT_FALSE(file.TryOpen("hiscores.xml"));
    EXPECT_FALSE(file.SelectNode("Hiscores").IsValid()) << "a failed parse leaves an empty document";
    EXPECT_TRUE(log_.Contains("Error: xml file 'hiscores.xml' - parse error '")) << log_.Dump();
    EXPECT_FALSE(file.TryOpen("absent.xml"));
    // The same object still reads a good document after two failures.
    EXPECT_TRUE(file.TryRead(kernel_file_system->ReadMemory("<Ok/>", 5, nullptr)));
    EXPECT_TRUE(file.SelectNode("Ok").IsValid());
}

TEST_F(XmlTest, EmptyInputIsAnErrorLine)
{
    // A null text and an empty stream each log an error naming the document, '' when it has no
    // name, and neither throws.
    CXmlFile null_text(static_cast<const char*>(nullptr), true);
    EXPECT_TRUE(log_.Contains("Error: xml '' - failed to set data because it's empty!")) << log_.Dump();
    log_.Clear();
    CXmlFile no_stream(core::dynamic_interface<IReadData>(), "named");
    EXPECT_TRUE(log_.Contains("Error: xml 'named' - failed to set data because it's empty!")) << log_.Dump();
}

TEST_F(XmlTest, SaveReplacesTheOpenedFileAtomically)
{
    write_bytes("config.xml", to_bytes("<Config volume=\"10\"/>"));
    ::chmod("config.xml", 0640);
    CXmlFile file("config.xml", false);
    file.SelectNode("Config").SetInt("volume", 80);
    // Save(nullptr) writes back to the opened file. The output has no declaration, like the file
    // that was read.
    ASSERT_TRUE(file.Save(nullptr));
    EXPECT_EQ(ReadWholeFile("config.xml"), "<Config volume=\"80\" />\n");
    struct stat info {};
    ASSERT_EQ(::stat("config.xml", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file keeps its mode";

    ASSERT_TRUE(file.Save("copy.xml"));
    EXPECT_EQ(ReadWholeFile("copy.xml"), "<Config volume=\"80\" />\n");
    // A folder that does not exist makes Save fail.
    EXPECT_FALSE(file.Save("no/such/folder/x.xml"));
    // Neither the successful saves nor the failed one leave a temporary file.
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"config.xml", "copy.xml"})) << "no temporary file stays behind";
}

TEST_F(XmlTest, FailedSaveLeavesTheOldFile)
{
    write_bytes("scores.xml", to_bytes("<Scores/>"));
    CXmlFile file(wide_document(2000), true);
    // The disk refuses to take more than 4 KiB per file.
    rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // 4096 bytes is far below the size of the printed document.
    small.rlim_cur = 4096;
    // With SIGXFSZ ignored, going past the limit makes the write fail with an error instead of
    // killing the process.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = file.Save("scores.xml");
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_FALSE(saved);
    // The old content survives the failed save.
    EXPECT_EQ(ReadWholeFile("scores.xml"), "<Scores/>");
    EXPECT_EQ(folder_names(), std::vector<std::string>{"scores.xml"}) << "the temporary file is removed";
    EXPECT_TRUE(file.Save("scores.xml")) << "with room on the disk the same document saves";
}

TEST_F(XmlTest, SavesKilledHalfwayLeaveOneTemporaryFileThatTheNextSaveReplaces)
{
    write_bytes("scores.xml", to_bytes("<Scores/>"));
    // At least 64000 bytes once printed, well past the limit each child process sets.
    CXmlFile file(wide_document(2000), true);
    // Each save is killed by the system in the middle of writing, as a
    // process killed between creating its temporary file and the rename.
    const auto killed_save = [&file] {
        // Core dumps are off, so a killed child leaves no core file in the folder for folder_names
        // to find.
        rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 0;
        ::setrlimit(RLIMIT_CORE, &limit);
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // With the default action, passing 4096 bytes kills the child by SIGXFSZ partway through
        // the save. _Exit(0) is reached only if the save never hits the limit, and that fails the
        // check.
        std::signal(SIGXFSZ, SIG_DFL);
        file.Save("scores.xml");
        std::_Exit(0);
    };
    for (int kill = 0; kill < 3; ++kill)
        EXPECT_EXIT(killed_save(), ::testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(ReadWholeFile("scores.xml"), "<Scores/>");
    // Three killed saves leave a single stale "scores.xml.tmp", since each save reuses the same
    // temporary name.
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"scores.xml", "scores.xml.tmp"}))
        << "one stale temporary file, whatever the number of killed saves";

    ASSERT_TRUE(file.Save("scores.xml"));
    EXPECT_EQ(folder_names(), std::vector<std::string>{"scores.xml"}) << "the next save replaces the stale one";
    CXmlFile saved;
    ASSERT_TRUE(saved.TryOpen("scores.xml"));
    // The completed save holds all 2000 Score elements.
    EXPECT_EQ(saved.SelectNodes("Scores/Score").GetCount(), 2000u);
}

TEST_F(XmlTest, DeeplyNestedDocumentPrintsInProportionToItsSize)
{
    // `levels` elements, one inside the other; the innermost is marked.
    const auto nested = [](int levels) {
        // nested(levels) wraps levels - 1 plain <e> elements around the marked one.
        std::string text;
        for (int level = 1; level < levels; ++level)
            text += "<e>";
        text += "<e deepest=\"yes\"/>";
        for (int level = 1; level < levels; ++level)
            text += "</e>";
        return text;
    };
    const auto printed = [](CXmlFile& file) {
        core::dynamic_interface<core::buffer> buffer(new core::buffer());
        EXPECT_TRUE(file.Write(kernel_file_system->WriteBuffer(buffer)));
        return std::string(reinterpret_cast<const char*>(buffer->data()), buffer->size());
    };
    CXmlFile indented(nested(65), true);
    // With 65 levels the innermost element sits at depth 64 and is indented by 64 * 4 = 256
    // blanks.
    EXPECT_NE(printed(indented).find("\n" + std::string(64 * 4, ' ') + "<e deepest=\"yes\" />\n"), std::string::npos)
        << "64 levels are indented";
    CXmlFile flat(nested(66), true);
    // At 66 levels no line starts with a blank: past 64 levels of depth the whole document is
    // printed flat.
    EXPECT_EQ(printed(flat).find("\n "), std::string::npos) << "a deeper document is printed without indentation";

    // Indenting 30000 levels would add about 4 * level blanks to two lines per level, some 3.6
    // billion blanks in all. The bound below allows at most two extra characters per element.
    constexpr int depth = 30000;
    const std::string text = nested(depth);
    CXmlFile file(text, true);
    ASSERT_TRUE(file.Save("deep.xml"));
    const std::string saved = ReadWholeFile("deep.xml");
    EXPECT_LE(saved.size(), text.size() + 2u * depth) << "one node a line";
    // Save and Write print the same text.
    EXPECT_EQ(printed(file), saved);

    CXmlFile back;
    ASSERT_TRUE(back.TryOpen("deep.xml"));
    // Parsing the saved file back copes with the depth and finds the marked element.
    EXPECT_EQ(back.SelectNodes("//e").GetCount(), static_cast<unsigned>(depth));
    EXPECT_TRUE(back.SelectNode("//e[@deepest='yes']").IsValid());
}

TEST_F(XmlTest, SaveKeepsTheDeclarationCommentsAndInstructions)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!-- Written by the game: edit with care -->\n"
                             "<Options>\n"
                             "    <!-- volume in percent -->\n"
                             "    <Sound volume=\"80\" />\n"
                             "    <?editor mode=\"advanced\"?>\n"
                             "</Options>\n";
    write_bytes("options.xml", to_bytes(text));
    CXmlFile file;
    ASSERT_TRUE(file.TryOpen("options.xml"));
    EXPECT_EQ(file.SelectNode("Options/Sound").GetInt("volume", 0), 80);
    ASSERT_TRUE(file.Save(nullptr));
    // The declaration with its encoding, both comments and the processing instruction come back
    // byte for byte.
    EXPECT_EQ(ReadWholeFile("options.xml"), text);
}

TEST_F(XmlTest, CreatedElementIsOneElementWhereverItGoes)
{
    CXmlFile file;
    CXmlNode root = file.CreateRoot("Root");
    CXmlNode outer = file.CreateNode("Outer");
    CXmlNode inner = file.CreateNode("Inner");
    // Each created element is its own tree, so Inner cannot be found from Outer before it is
    // appended.
    EXPECT_FALSE(outer.SelectNode("//Inner").IsValid()) << "created elements do not share a hidden document";
    CXmlNode leaf = file.AppendNode(inner, "Leaf");
    const CXmlNodeList leaves = inner.SelectNodes("Leaf");
    ASSERT_EQ(leaves.GetCount(), 1u);
    leaf.SetInt("a", 1);

    // Leaf's handle and the list taken before the moves keep naming the same element through both
    // appends, so attributes a to d all land on the one Leaf.
    ASSERT_TRUE(outer.AppendChild(inner)) << "a created element takes another";
    leaf.SetInt("b", 2);
    ASSERT_TRUE(root.AppendChild(outer));
    leaf.SetInt("c", 3);
    leaves.GetNode(0).SetInt("d", 4);
    inner.SetInt("e", 5);

    const CXmlNode found = file.SelectNode("Root/Outer/Inner/Leaf");
    ASSERT_TRUE(found.IsValid()) << "the subtree came along";
    for (const char* name : {"a", "b", "c", "d"})
        EXPECT_EQ(found.GetString(name, "missing"), std::string(1, static_cast<char>('1' + (*name - 'a')))) << name;
    EXPECT_EQ(file.SelectNode("Root/Outer/Inner").GetInt("e", 0), 5);
    // The subtree was moved, not copied: the document holds one Leaf.
    EXPECT_EQ(file.SelectNodes("//Leaf").GetCount(), 1u);
    EXPECT_EQ(file.AppendNode(leaf, "Below").IsValid(), true);
    EXPECT_TRUE(file.SelectNode("Root/Outer/Inner/Leaf/Below").IsValid()) << "AppendNode follows the element too";

    EXPECT_FALSE(root.AppendChild(outer)) << "an attached element cannot be attached again";
    CXmlNode loop = file.CreateNode("Loop");
    CXmlNode below = file.AppendNode(loop, "Below");
    // Loop is below's parent, so appending it under below would make a cycle and is refused.
    EXPECT_FALSE(below.AppendChild(loop)) << "nor below itself";
    // below already has a parent, so this append is refused as well.
    EXPECT_FALSE(loop.AppendChild(below)) << "an element that has a parent is not attached elsewhere";
}

TEST_F(XmlTest, CreatedElementGoesIntoAnotherDocument)
{
    CXmlNode item;
    CXmlNode detail;
    CXmlNode target_root;
    {
        // The maker document is gone before item is attached elsewhere, and the target document is
        // gone before detail is written. The handles keep the elements alive.
        CXmlFile maker;
        item = maker.CreateNode("Item");
        detail = maker.AppendNode(item, "Detail");
    }
    {
        CXmlFile target;
        target_root = target.CreateRoot("List");
        ASSERT_TRUE(target_root.AppendChild(item));
    }
    // detail was taken from the maker, yet the change shows up under the target's root.
    detail.SetString("kind", "moved");
    EXPECT_EQ(target_root.SelectNode("Item").SelectNode("Detail").GetString("kind", ""), "moved");
}

// Every element of a document names the file the document was read from,
// as it was asked for; elements from no file, and handles on no element,
// name none.
TEST_F(XmlTest, NodesNameTheFileTheyWereReadFrom)
{
    write_bytes("Settings/doc.xml", to_bytes(document_text));
    write_bytes("other.xml", to_bytes("<Other><Slot/></Other>"));
    CXmlFile opened("Settings/doc.xml", false);
    CXmlFile other("other.xml", false);
    // The stream is named by the second argument, Scripts/streamed.xml, not by the path it was
    // read from.
    CXmlFile streamed(kernel_file_system->ReadFile("Settings/doc.xml"), "Scripts/streamed.xml");
    CXmlFile parsed(document_text, true);
    CXmlFile built;
    const CXmlNode built_root = built.CreateRoot("Root");
    CXmlNode created = built.CreateNode("Created");
    const CXmlNode created_child = built.AppendNode(created, "Below");
    EXPECT_EQ(created.GetFileName(), "") << "a created element belongs to no file yet";

    CXmlNode slot = other.SelectNode("Other/Slot");
    // Linking the created element into other.xml's tree makes it, and its subtree, name that file.
    ASSERT_TRUE(slot.AppendChild(created));
    // Selected from other's document after the link, so the created child is reached as part of
    // that tree.
    CXmlNode foreign_list_member = other.SelectNodes("//Below").GetNode(0);

    struct Case {
        const char* what;
        CXmlNode node;
        const char* file_name;
    };
    // Elements of parsed text and of a new document name no file. Invalid and empty handles answer
    // "" without throwing, unlike IsValid on an empty handle.
    const Case cases[] = {
        {"root of an opened file", opened.SelectNode("Ini"), "Settings/doc.xml"},
        {"deep element", opened.SelectNode("Ini").SelectNode("Group/Child").SelectNode("Leaf"),
         "Settings/doc.xml"},
        {"member of a list", opened.SelectNodes("Ini/Item").GetNode(1), "Settings/doc.xml"},
        {"element of a named stream", streamed.SelectNode("Ini/Group"), "Scripts/streamed.xml"},
        {"element of a parsed text", parsed.SelectNode("Ini"), ""},
        {"root of a new document", built_root, ""},
        {"created element linked into a file", created, "other.xml"},
        {"its child, taken before the link", created_child, "other.xml"},
        {"its child, selected after the link", foreign_list_member, "other.xml"},
        {"appended to an opened file", opened.AppendNode(opened.SelectNode("Ini"), "Added"), "Settings/doc.xml"},
        {"invalid selection", opened.SelectNode("Ini/Missing"), ""},
        {"empty handle", CXmlNode(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.node.GetFileName(), c.file_name) << c.what;
    EXPECT_EQ(opened.GetName(), "Settings/doc.xml") << "the document's name is the same";
}

TEST_F(XmlTest, DroppedCreatedElementsGiveTheirMemoryBack)
{
    PugiBlocks blocks;
    CXmlFile file;
    file.CreateRoot("Root");
    // Counted after the root exists, so only the loop's blocks are measured.
    const long before = PugiBlocks::Live();
    for (int i = 0; i < 2000; ++i) {
        // None of the 2000 elements is linked. Each, with its child and 200-character attribute,
        // must be freed when its last handle goes.
        CXmlNode dropped = file.CreateNode("Dropped");
        file.AppendNode(dropped, "Child").SetString("text", std::string(200, 'x'));
    }
    EXPECT_EQ(PugiBlocks::Live(), before);
}

} // namespace
} // namespace velmo::test
