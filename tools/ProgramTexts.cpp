// Reads the program's texts out of its window definition with the definition parser.
#include "tools/ProgramTexts.h"

#include "core/DefinitionParser.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Searches depth first and looks at a node before its children, so when a name occurs twice the
// first in file order wins. The result points into the tree passed in and is valid only as long as
// that tree.
const TDefinitionNode* FindObject(const TDefinitionNode& node, const std::string& name)
{
    if (node.name == name)
        return &node;
    for (const TDefinitionNode& child : node.children)
        if (const TDefinitionNode* found = FindObject(child, name))
            return found;
    return nullptr;
}

// A property of the right name but another kind is passed over and ends in the same "has no" error
// as an absent one. The reference returned points into root.
const TPropValue& Setting(const TDefinitionNode& root, const std::string& object, const std::string& property,
                          TPropValue::Kind kind)
{
    const TDefinitionNode* node = FindObject(root, object);
    if (!node)
        throw std::runtime_error(std::string(GL_PROGRAM_DEFINITION) + ": no object " + object);
    for (const auto& [name, value] : node->properties)
        if (name == property && value.kind == kind)
            return value;
    throw std::runtime_error(std::string(GL_PROGRAM_DEFINITION) + ": " + object + " has no " + property);
}

ProgramTexts Read()
{
    std::ifstream in(GL_PROGRAM_DEFINITION, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + GL_PROGRAM_DEFINITION);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const TDefinitionNode root = ParseDefinition(text);
    ProgramTexts t;
    // The texts are copied out here because root, which Setting's references point into, is
    // destroyed on return.
    t.connectionString = Setting(root, "ADOConnection1", "ConnectionString", TPropValue::String).text;
    t.rowQueryLines = Setting(root, "ADOQuery1", "SQL.Strings", TPropValue::StringList).items;
    t.countText = Setting(root, "ADOCommand1", "CommandText", TPropValue::String).text;
    return t;
}

} // namespace

std::string ProgramTexts::RowQueryText() const
{
    std::string text;
    for (const std::string& line : rowQueryLines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

const ProgramTexts& ProgramDefinitionTexts()
{
    // Initialised on the first call. If Read throws, the static stays uninitialised and the next
    // call reads the file again.
    static const ProgramTexts texts = Read();
    return texts;
}
