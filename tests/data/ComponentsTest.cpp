// The components: the apartment they need, the settings they take, their references, loading.
#include "tests/support/DataTestSupport.h"

#include <thread>

// Runs on a thread of its own, which has made no CoInitialize call, and tries to create one
// component of each kind there. Results go into a plain vector without a lock: the main thread
// reads it only after join().
TEST(Components, CannotBeCreatedOnAThreadWithoutTheApartment)
{
    TestRoot root;
    std::vector<std::string> failures;
    std::thread([&] {
        // Adds one entry whichever way the creation goes, so a component that does get created
        // shows up as "connection created" and fails the text check below. Only EOleSysError is
        // caught; another exception would leave the thread function and end the whole test
        // program.
        auto attempt = [&](const char* name, const std::function<void()>& create) {
            try {
                create();
                failures.push_back(std::string(name) + " created");
            } catch (const EOleSysError& e) {
                failures.push_back(std::string(name) + ": " + e.Message());
            }
        };
        attempt("connection", [&] { new TADOConnection(&root); });
        attempt("query", [&] { new TADOQuery(&root); });
        attempt("command", [&] { new TADOCommand(&root); });
    }).join();
    // Both outcomes add an entry, so the count proves only that all three attempts ran. The
    // message check after it tells a refusal from a creation.
    ASSERT_EQ(failures.size(), 3u);
    for (const std::string& f : failures)
        EXPECT_NE(f.find(": CoInitialize has not been called"), std::string::npos) << f;
    EXPECT_TRUE(root.Components().empty()); // nothing half-made left with the owner
}

// Compares two sources of settings: components just constructed, then the same kinds after the
// window definition has been applied. Without the first half, a definition value that was silently
// ignored could pass by being equal to the default.
TEST(Components, TakeTheSettingsOfTheWindowDefinition)
{
    {
        // The root comes first in the block so that the two components on the stack are destroyed
        // before the owner they were given.
        TestRoot root;
        TADOConnection connection(&root);
        TADOQuery query(&root);
        // The components' own defaults, where the definition stores another value.
        EXPECT_TRUE(connection.LoginPrompt());
        EXPECT_EQ(connection.Mode(), cmUnknown);
        EXPECT_EQ(query.CursorType(), ctKeyset);
        EXPECT_EQ(query.LockType(), ltOptimistic);
    }
    const ProgramTexts& texts = ProgramDefinitionTexts();
    // With connected false no open is tried at the end of loading, so this test needs no database
    // file and Connected() can be checked as still false.
    DataModule dm(texts.connectionString, /*connected=*/false);
    EXPECT_EQ(dm.connection->ConnectionString(), texts.connectionString);
    EXPECT_FALSE(dm.connection->LoginPrompt());
    EXPECT_EQ(dm.connection->Mode(), cmShareDenyNone);
    EXPECT_EQ(dm.connection->Provider(), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_FALSE(dm.connection->Connected());

    EXPECT_EQ(dm.query->Connection(), dm.connection);
    EXPECT_EQ(dm.query->CursorType(), ctStatic);
    EXPECT_EQ(dm.query->LockType(), ltBatchOptimistic);
    EXPECT_EQ(dm.query->SQL().size(), 10u);
    EXPECT_TRUE(dm.query->ExecuteOptions().Empty());
    EXPECT_FALSE(dm.query->Active());

    EXPECT_EQ(dm.source->DataSet(), dm.query);
    EXPECT_TRUE(dm.source->AutoEdit());
    EXPECT_TRUE(dm.source->Enabled());

    EXPECT_EQ(dm.command->Connection(), dm.connection);
    EXPECT_EQ(dm.command->CommandText(), texts.countText);
}

// Checks the two moments at which a bad setting is refused: at SetProperty or SetEventHandler for
// an unknown name or a wrong kind of value, and at ResolveReferences for a component name that
// leads nowhere or to the wrong type.
TEST(Components, RefuseSettingsTheyDoNotTake)
{
    TestRoot root;
    auto* connection = new TADOConnection(&root);
    // The names matter twice: references are looked up by them within the root, and they open the
    // error messages compared below.
    connection->SetName("ADOConnection1");
    auto* query = new TADOQuery(&root);
    query->SetName("ADOQuery1");
    auto* source = new TDataSource(&root);
    source->SetName("DataSource1");
    auto* command = new TADOCommand(&root);
    command->SetName("ADOCommand1");

    struct Case {
        TComponent* component;
        const char* property;
        TPropValue value;
    };
    // The kind of value counts as well as its text. cmShareDenyNone is a Mode the definition
    // really uses, yet it is refused when it comes as a string, and "ADOConnection1" names an
    // existing component but is refused because a reference has to be an identifier. Unknown
    // identifiers and property names are refused too.
    const Case cases[] = {
        {connection, "Bogus", IntegerValue(1)},
        {connection, "Connected", StringValue("True")},
        {connection, "Mode", IdentValue("cmShareNobody")},
        {connection, "Mode", StringValue("cmShareDenyNone")},
        {connection, "Left", StringValue("16")},
        {query, "Active", BooleanValue(true)},
        {query, "CursorType", IntegerValue(3)},
        {query, "LockType", IdentValue("ltSometimes")},
        {query, "Parameters", ListValue({"Param1"})},
        {query, "SQL.Strings", StringValue("select 1")},
        {query, "Connection", StringValue("ADOConnection1")},
        {source, "DataSet", StringValue("ADOQuery1")},
        {source, "AutoEdit", IntegerValue(1)},
        {command, "CommandText", IdentValue("select")},
        {command, "CommandTimeout", IntegerValue(60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component->Name()) + "." + c.property);
        EXPECT_THROW(c.component->SetProperty(c.property, c.value), EReadError);
    }

    // A handler travels in a std::any, so its exact type has to match the event: an int fails, a
    // TFetchProgressEvent fails for OnFetchComplete, and a TRecordsetEvent fails for OnClick, an
    // event the query does not have.
    EXPECT_THROW(query->SetEventHandler("OnFetchProgress", std::any(42)), EReadError);
    EXPECT_THROW(query->SetEventHandler("OnFetchComplete", std::any(TFetchProgressEvent())), EReadError);
    EXPECT_THROW(query->SetEventHandler("OnClick", std::any(TRecordsetEvent())), EReadError);
    // The lambda is wrapped in TRecordsetEvent before it goes into the std::any; put in bare it
    // would be held under its own closure type and would not match.
    query->SetEventHandler("OnFetchComplete", std::any(TRecordsetEvent([](auto*, auto*, auto&) {})));
    EXPECT_TRUE(static_cast<bool>(query->OnFetchComplete));

    // References to components that are not there, or of the wrong kind.
    query->SetProperty("Connection", IdentValue("ADOConnection2"));
    // Setting the reference above raised nothing, as it only notes the name; the lookup happens
    // here. A failed lookup keeps the name pending, which is why the second call below can fail
    // again and hand over its message.
    EXPECT_THROW(query->ResolveReferences(), EReadError);
    EXPECT_EQ(MessageOf([&] { query->ResolveReferences(); }),
              "Error reading ADOQuery1.Connection: no component named ADOConnection2");
    // DataSource1 does exist under the same root, so this reaches the type check rather than the
    // "no component named" error.
    command->SetProperty("Connection", IdentValue("DataSource1"));
    EXPECT_THROW(command->ResolveReferences(), EReadError);
    EXPECT_EQ(MessageOf([&] { command->ResolveReferences(); }),
              "Error reading ADOCommand1.Connection: DataSource1 is not a connection");
    source->SetProperty("DataSet", IdentValue("ADOCommand1"));
    EXPECT_THROW(source->ResolveReferences(), EReadError);
    EXPECT_EQ(MessageOf([&] { source->ResolveReferences(); }),
              "Error reading DataSource1.DataSet: ADOCommand1 is not a dataset");
}

// Connected is set before the connection string here, so acting on it at once would open without
// knowing the file. The value is held back until Loaded().
TEST(Components, TheConnectionOpensWhenLoadingEndsNotWhenConnectedIsRead)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 2);
    TestRoot root;
    auto* connection = new TADOConnection(&root);
    connection->SetName("ADOConnection1");
    connection->SetLoading(true);
    connection->SetProperty("Connected", BooleanValue(true));
    EXPECT_FALSE(connection->Connected());
    connection->SetProperty("ConnectionString", StringValue(ProgramDefinitionTexts().connectionString));
    EXPECT_FALSE(connection->Connected());
    std::vector<std::string> trace;
    // Trace is shared by all components and this hook refers to a local vector, so it has to be
    // cleared before the test returns.
    TComponent::Trace = [&](const char* e, const std::string& n) { trace.push_back(std::string(e) + " " + n); };
    connection->Loaded();
    TComponent::Trace = nullptr;
    EXPECT_TRUE(connection->Connected());
    EXPECT_FALSE(connection->Loading());
    // Comparing the whole list also shows that loading is announced once.
    EXPECT_EQ(trace, std::vector<std::string>{"loaded ADOConnection1"});

    // Outside loading, SetConnected takes effect at once in both directions.
    connection->SetConnected(false);
    EXPECT_FALSE(connection->Connected());
    connection->SetConnected(true);
    EXPECT_TRUE(connection->Connected());
}

TEST(Components, StatementsForgetAConnectionThatIsDestroyed)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 2);
    // Declared before the data module, so it is still there while the module and its query are
    // destroyed.
    QueueScope qs;
    DataModule dm;
    dm.query->Open();
    // The connection goes while a query is open on it. Both statements must drop their pointer to
    // it, or the calls below would use a destroyed object.
    delete dm.connection;
    EXPECT_EQ(dm.query->Connection(), nullptr);
    EXPECT_EQ(dm.command->Connection(), nullptr);
    EXPECT_TRUE(dm.query->Active()); // its rows are its own
    EXPECT_EQ(dm.query->RecordCount(), 8);
    EXPECT_NE(MessageOf([&] { dm.command->Execute(); }).find("has no connection"), std::string::npos);
    // The open query lived on its fetched rows; opening it again needs a connection, and that is
    // where the loss shows.
    dm.query->Close();
    EXPECT_NE(MessageOf([&] { dm.query->Open(); }).find("has no connection"), std::string::npos);
}

TEST(Components, TheDataSourceTellsItsLinksUnlessDisabled)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 2);
    QueueScope qs;
    DataModule dm;
    CountingLink link;
    link.SetDataSource(dm.source);
    EXPECT_EQ(link.DataSet(), dm.query);
    // Attaching a link may itself count as a change, so later counts are measured from this value
    // instead of from zero.
    const int attached = link.activeChanges;
    dm.query->Open();
    EXPECT_EQ(link.activeChanges, attached + 1);
    EXPECT_EQ(link.rows, 8);
    dm.query->Close();
    EXPECT_EQ(link.activeChanges, attached + 2);
    EXPECT_EQ(link.rows, 0);

    // While the source is disabled neither the open nor the close reaches the link, so the count
    // stays at two above the starting value.
    dm.source->SetProperty("Enabled", BooleanValue(false));
    dm.query->Open();
    EXPECT_EQ(link.activeChanges, attached + 2);
    dm.query->Close();

    // A link outlives neither side's bookkeeping: destroy the source first, then the link.
    auto* other = new CountingLink;
    other->SetDataSource(dm.source);
    delete dm.source;
    // The source cleared the link's pointer as it was destroyed; the link's own destructor, run
    // next, then has no dead source to sign off from.
    EXPECT_EQ(other->DataSource(), nullptr);
    delete other;
}

TEST(Recordset, ReadsFieldsByPositionOrNameUntilItsEnd)
{
    Recordset rs({"count(A.EmployeeID)", "Other"},
                 {{Variant::Int64(8), Variant::Text("x")}, {Variant::Int64(9), Variant::Null()}});
    ASSERT_FALSE(rs.Eof());
    // Taken while the first row is current, and kept to show at the end that moving on does not
    // change it.
    FieldsPtr fields = rs.Fields();
    EXPECT_EQ(fields->Count(), 2);
    EXPECT_EQ(fields->Item(Variant::Integer(0))->Value(), Variant::Int64(8));
    EXPECT_EQ(fields->Item(Variant::Int64(1))->Value(), Variant::Text("x"));
    // Names match in any case, but Name() gives back the column's own spelling.
    EXPECT_EQ(fields->Item(Variant::Text("COUNT(a.employeeid)"))->Name(), "count(A.EmployeeID)");
    EXPECT_THROW(fields->Item(Variant::Integer(2)), EOleException);
    EXPECT_THROW(fields->Item(Variant::Integer(-1)), EOleException);
    EXPECT_THROW(fields->Item(Variant::Text("missing")), EOleException);
    // A floating-point index is refused although its value, 0, would be a valid position: the
    // variant's type decides.
    EXPECT_THROW(fields->Item(Variant::Double(0)), EOleException);
    rs.MoveNext();
    EXPECT_EQ(rs.Fields()->Item(Variant::Integer(0))->Value(), Variant::Int64(9));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    // After two moves over two rows there is no current row, so asking for its fields is an error,
    // not an empty collection.
    EXPECT_THROW(rs.Fields(), EOleException);
    // The field collection taken earlier keeps its values.
    EXPECT_EQ(fields->Item(Variant::Integer(0))->Value(), Variant::Int64(8));
}
