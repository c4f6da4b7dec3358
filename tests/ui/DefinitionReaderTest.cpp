// The window definition: its text forms, and how the reader builds a form from it.
#include "ui/DefinitionReader.h"
#include "core/ComponentRegistry.h"
#include "core/Errors.h"
#include "tests/support/UiTestSupport.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Form.h"
#include "ui/Panel.h"
#include "ui/grid/DataGrid.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Wraps one value in a minimal object and gives back what the parser made of it. The count is
// checked with EXPECT, as ASSERT cannot be used in a function that returns a value, so an empty
// list must be handled before the first element is taken.
TPropValue OnlyValue(const std::string& value)
{
    const TDefinitionNode n = ParseDefinition("object F: TF\n  P = " + value + "\nend\n");
    EXPECT_EQ(n.properties.size(), 1u);
    return n.properties.empty() ? TPropValue{} : n.properties[0].second;
}

} // namespace

TEST(DefinitionText, ValueForms)
{
    // Each case names the fields its kind uses and leaves the others at their defaults. All of
    // them are compared, so a parser that also filled a field of another kind would fail.
    struct Case {
        const char* text;
        TPropValue::Kind kind;
        std::int64_t integer = 0;
        const char* string = "";
        std::vector<std::string> items = {};
        bool boolean = false;
    };
    // Quoted parts and # codes that touch form one string: #65'B'#67 is "ABC", and 'a'#13#10'b'
    // holds a carriage return and a line feed. Codes above 127 come out as UTF-8. A plus sign
    // joins parts across lines, a doubled quote stands for one, and "<>" gives an empty list just
    // as "()" does.
    const Case cases[] = {
        {"42", TPropValue::Integer, 42},
        {"-11", TPropValue::Integer, -11},
        {"$FF", TPropValue::Integer, 255},
        {"True", TPropValue::Boolean, 0, "", {}, true},
        {"False", TPropValue::Boolean},
        {"clBtnFace", TPropValue::Ident, 0, "clBtnFace"},
        {"'Form1'", TPropValue::String, 0, "Form1"},
        {"''", TPropValue::String, 0, ""},
        {"'Don''t'", TPropValue::String, 0, "Don't"},
        {"'a'#13#10'b'", TPropValue::String, 0, "a\r\nb"},
        {"#65'B'#67", TPropValue::String, 0, "ABC"},
        {"'abc' +\n    'def' + #33", TPropValue::String, 0, "abcdef!"},
        {"#36039#26009", TPropValue::String, 0, "資料"},
        {"( 'x'\n '  y  ' )", TPropValue::StringList, 0, "", {"x", "  y  "}},
        {"(\n  'a'#13'b'\n  'c' + 'd')", TPropValue::StringList, 0, "", {"a\rb", "cd"}},
        {"()", TPropValue::StringList},
        {"[]", TPropValue::Set},
        {"[fsBold, fsItalic]", TPropValue::Set, 0, "", {"fsBold", "fsItalic"}},
        {"<>", TPropValue::StringList},
        {"< >", TPropValue::StringList},
    };
    for (const Case& c : cases) {
        const TPropValue v = OnlyValue(c.text);
        EXPECT_EQ(v.kind, c.kind) << c.text;
        EXPECT_EQ(v.integer, c.integer) << c.text;
        EXPECT_EQ(v.text, c.string) << c.text;
        EXPECT_EQ(v.items, c.items) << c.text;
        EXPECT_EQ(v.boolean, c.boolean) << c.text;
    }
}

TEST(DefinitionText, TreeKeepsOrderDottedNamesAndLines)
{
    // The three bytes in front are the UTF-8 byte order mark, which must be skipped and must not
    // upset the line count. The text also ends without a line break after the last "end".
    const TDefinitionNode root = ParseDefinition("\xEF\xBB\xBF"
                                                 "object Form1: TForm1\n"
                                                 "  Font.Name = 'MS Sans Serif'\n"
                                                 "  object A: TPanel\n"
                                                 "    object B: TButton\n"
                                                 "    end\n"
                                                 "  end\n"
                                                 "  SQL.Strings = ('x')\n"
                                                 "  object C: TDataSource\n"
                                                 "  end\n"
                                                 "end");
    EXPECT_EQ(root.name, "Form1");
    EXPECT_EQ(root.className, "TForm1");
    // Properties and children are kept in two lists, each in the order of the text. SQL.Strings
    // comes after object A there and is still the second property.
    ASSERT_EQ(root.properties.size(), 2u);
    EXPECT_EQ(root.properties[0].first, "Font.Name");
    EXPECT_EQ(root.properties[1].first, "SQL.Strings");
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, "A");
    // Lines count from 1 and name the one where the object starts: A stands on the third line, C
    // on the eighth.
    EXPECT_EQ(root.children[0].line, 3);
    ASSERT_EQ(root.children[0].children.size(), 1u);
    EXPECT_EQ(root.children[0].children[0].className, "TButton");
    EXPECT_EQ(root.children[1].name, "C");
    EXPECT_EQ(root.children[1].line, 8);
}

TEST(DefinitionText, MalformedTextIsAReadErrorNamingTheLine)
{
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"object F: TF\n  P = 'abc\nend", "line 2"},
        {"object F: TF\n  P = 1\n", "line 3"},
        {"object F: TF\n  P = 1.5\nend", "line 2"},
        {"object F: TF\n  P = <\n item\n end>\nend", "line 3"},
        {"object F: TF\nend\nobject G: TG\nend", "line 3"},
        {"object F: TF\n  P =\nend", "line 3"},
        {"object : TF\nend", "line 1"},
        {"object F: TF\n  P = #\nend", "line 2"},
        {"object F: TF\n  P = 'a' + 42\nend", "line 2"},
        {"object F: TF\n  P = [a b]\nend", "line 2"},
        {"object F: TF\n  P = 99999999999999999999\nend", "line 2"},
        {"", "line 1"},
    };
    for (const auto& c : cases) {
        try {
            ParseDefinition(c.text);
            // Reached only if the parser did not throw. An exception of another type is not caught
            // here and fails the test too.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
        }
    }
}

// ---- Reading into a form -----------------------------------------------------------------------

namespace {

// A component that logs what the reader does with it.
std::vector<std::string>* probeLog = nullptr;

// Accepts any property except Fail, so a definition can give it names such as X or Z that no real
// component has. It writes through probeLog without checking it, so the pointer must be set before
// one is created.
class TProbe : public TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TProbe"; }
    void SetProperty(const std::string& name, const TPropValue& value) override
    {
        // Throws before logging, and gives tests a component that fails in the middle of reading,
        // after others have already been built.
        if (name == "Fail")
            throw EReadError("Error reading " + Name() + ".Fail: asked to fail");
        probeLog->push_back("set " + Name() + "." + name);
    }
    void ResolveReferences() override { probeLog->push_back("resolve " + Name()); }
    void Loaded() override
    {
        // The base class goes first, so the entry is written once the component's own loading is
        // done.
        TComponent::Loaded();
        probeLog->push_back("loaded " + Name());
    }
};

class TTestForm : public TForm {
public:
    TButton* Button1 = nullptr;
    TPanel* Panel1 = nullptr;
    TDataSource* DataSource1 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TObject* clickedBy = nullptr;
    void ButtonClick(TObject* Sender) { clickedBy = Sender; }
    // Published like a real handler but with a parameter that does not fit a click, to test that
    // the types are compared and not just the names.
    void NotAClickHandler(int) {}

    // Everything the definition may refer to is published before it is read. A fault makes the
    // reading throw out of this constructor; C++ then destroys the TForm part and frees the
    // memory, while a destructor of TTestForm itself would not run.
    TTestForm(TComponent* owner, std::string_view text) : TForm(owner)
    {
        Published("Button1", Button1);
        Published("Panel1", Panel1);
        Published("DataSource1", DataSource1);
        Published("DBGrid1", DBGrid1);
        Published("ButtonClick", &TTestForm::ButtonClick);
        Published("NotAClickHandler", &TTestForm::NotAClickHandler);
        // Called in this constructor and not in the base's, so virtual calls made while reading
        // reach the overrides here: ClassName answers "TTestForm" and Loaded writes to the log.
        ReadDefinitionText(text);
    }
    const char* ClassName() const override { return "TTestForm"; }
    void Loaded() override
    {
        // Logged before the base class runs, unlike in TProbe, so the entry marks the start of the
        // form's turn.
        probeLog->push_back("loaded " + Name());
        TForm::Loaded();
    }
};

class DefinitionReader : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The log belongs to the fixture, which is created anew for each test, so every test
        // starts with an empty one.
        probeLog = &log;
        RegisterComponentClass("TProbe", [](TComponent* owner) -> TComponent* {
            auto* p = new TProbe(owner);
            return p;
        });
    }
    void TearDown() override
    {
        // The base class goes first: a probe that still logs while things are taken down finds a
        // valid pointer.
        UiTest::TearDown();
        probeLog = nullptr;
    }
    std::vector<std::string> log;
};

} // namespace

TEST_F(DefinitionReader, SettingsAsReadThenReferencesThenLoadedParentsAfterTheirContents)
{
    // Has to exist before the form does, since creation is among the events it records.
    TraceRecorder trace;
    auto* form = new TTestForm(Application,
                               "object F: TTestForm\n"
                               "  object A: TProbe\n"
                               "    X = 1\n"
                               "    Y = 'y'\n"
                               "  end\n"
                               "  object Panel1: TPanel\n"
                               "    object Button1: TButton\n"
                               "    end\n"
                               "  end\n"
                               "  object B: TProbe\n"
                               "    Z = ( 'z' )\n"
                               "  end\n"
                               "end\n");
    // Only probes and the form write here, so Panel1 and Button1 are missing. No reference is
    // resolved until the last setting, B.Z, has been read, and nothing is loaded until all
    // references are resolved.
    const std::vector<std::string> expectedLog = {"set A.X",   "set A.Y",  "set B.Z",  "resolve A",
                                                  "resolve B", "loaded F", "loaded A", "loaded B"};
    EXPECT_EQ(log, expectedLog);
    // Creation follows the text, with the container ahead of its contents: Panel1, then Button1.
    // For "loaded" these two change places, while the form comes first in both lists.
    EXPECT_EQ(trace.Names("create"), (std::vector<std::string>{"F", "A", "Panel1", "Button1", "B"}));
    EXPECT_EQ(trace.Names("loaded"), (std::vector<std::string>{"F", "A", "Button1", "Panel1", "B"}));
    EXPECT_EQ(form->Name(), "F");
    EXPECT_EQ(form->Panel1->Name(), "Panel1");
    // Parent and owner differ: the button sits in the panel that encloses it in the text, but
    // belongs to the form, as every component of the definition is meant to.
    EXPECT_EQ(form->Button1->Parent(), form->Panel1);
    EXPECT_EQ(form->Button1->Owner(), form);
    EXPECT_EQ(form->Button1->Widget()->parentWidget(), form->Panel1->Widget());
    EXPECT_FALSE(form->Loading());
    EXPECT_FALSE(form->Button1->Loading());
}

TEST_F(DefinitionReader, BindsEventsToPublishedHandlers)
{
    auto* form = new TTestForm(Application,
                               "object F: TTestForm\n"
                               "  object Button1: TButton\n"
                               "    Caption = 'Go'\n"
                               "    OnClick = ButtonClick\n"
                               "  end\n"
                               "end\n");
    // An ASSERT, because clicking a button without a handler would tell nothing more.
    ASSERT_TRUE(form->Button1->OnClick);
    // Qt delivers the click before this call returns, so the result can be checked at once without
    // waiting.
    form->Button1->Button()->click();
    // The handler gets the TButton itself as sender, not the Qt widget inside it.
    EXPECT_EQ(form->clickedBy, form->Button1);
}

TEST_F(DefinitionReader, ReferencesAreBoundOnceEverythingIsRead)
{
    // The grid names a data source that the definition holds only further down.
    auto* form = new TTestForm(Application,
                               "object F: TTestForm\n"
                               "  object DBGrid1: TDBGrid\n"
                               "    DataSource = DataSource1\n"
                               "  end\n"
                               "  object DataSource1: TDataSource\n"
                               "  end\n"
                               "end\n");
    EXPECT_EQ(form->DBGrid1->DataSource(), form->DataSource1);
}

TEST_F(DefinitionReader, FaultsInTheDefinitionFailTheConstructionAndDestroyWhatWasBuilt)
{
    // Several cases hold a sound Panel1 ahead of the fault, so that there is already something to
    // destroy when it is met. The message is only a fragment to look for: for a handler of the
    // wrong type it is the event's name, OnClick.
    const struct {
        const char* what;
        const char* text;
        const char* message;
    } cases[] = {
        {"unknown class", "object F: TTestForm\n object Panel1: TPanel\n end\n object X: TNope\n end\nend",
         "class TNope not found"},
        {"unknown property", "object F: TTestForm\n object Panel1: TPanel\n  Colour = 1\n end\nend", "Colour"},
        {"unknown handler", "object F: TTestForm\n object Button1: TButton\n  OnClick = Missing\n end\nend", "Missing"},
        {"handler of another type",
         "object F: TTestForm\n object Button1: TButton\n  OnClick = NotAClickHandler\n end\nend", "OnClick"},
        {"unknown event", "object F: TTestForm\n object Button1: TButton\n  OnHover = ButtonClick\n end\nend",
         "OnHover"},
        {"duplicate name", "object F: TTestForm\n object Panel1: TPanel\n end\n object Panel1: TPanel\n end\nend",
         "Panel1 already exists"},
        {"another form's definition", "object F: TForm2\nend", "TForm2"},
        {"unresolved reference", "object F: TTestForm\n object DBGrid1: TDBGrid\n  DataSource = Nowhere\n end\nend",
         "Nowhere"},
        {"wrong value kind", "object F: TTestForm\n object Panel1: TPanel\n  Left = 'ten'\n end\nend", "Panel1.Left"},
        {"failing component",
         "object F: TTestForm\n object Panel1: TPanel\n end\n object P: TProbe\n  Fail = 1\n end\nend",
         "asked to fail"},
    };
    for (const auto& c : cases) {
        // Taken anew for each case, so that a window left behind by one is not held against the
        // next.
        const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
        TraceRecorder trace;
        try {
            // The pointer is dropped on purpose: the constructor is expected to throw, and then
            // there is no form to keep.
            new TTestForm(Application, c.text);
            ADD_FAILURE() << "accepted: " << c.what;
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
        // The form is given Application as its owner while it is being built, so a failed
        // construction has to take it off that list again.
        EXPECT_TRUE(Application->Components().empty()) << c.what;
        EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore) << c.what;
        // Every name created must also turn up among those destroyed; the order is not compared.
        // The recorder lives for one round of the loop, so names from earlier cases do not mix in.
        std::vector<std::string> created = trace.Names("create");
        std::vector<std::string> destroyed = trace.Names("destroy");
        for (const std::string& name : created)
            EXPECT_NE(std::find(destroyed.begin(), destroyed.end(), name), destroyed.end())
                << c.what << ": " << name << " not destroyed";
    }
}
