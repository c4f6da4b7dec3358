// The notification sinks: the status conversion both ways, and the answers E_UNEXPECTED.
#include "tests/support/DataTestSupport.h"

namespace {

// One report from OnNotificationAnswered. The name is held as std::string, so the defaulted
// comparison goes by its characters and not by a pointer, and whole vectors of answers can be
// compared at once.
struct Answer {
    std::string notification;
    HRESULT result;
    int status;
    bool operator==(const Answer&) const = default;
};

// The tests call the sinks directly on a query that is never opened, so no fetch or database file
// takes part. The root is declared before the query because the query is constructed with its
// address.
class SinkTest : public ::testing::Test {
protected:
    SinkTest()
    {
        query.OnNotificationAnswered = [this](const char* n, HRESULT r, int s) { answers.push_back({n, r, s}); };
    }
    TestRoot root;
    TADOQuery query{&root};
    std::vector<Answer> answers;
};

} // namespace

TEST_F(SinkTest, TheHandlerSeesTheOrdinalOneLowerAndHandsBackOneHigher)
{
    // Statuses 1 to 5 reach the handler as ordinals 0 to 4, and its ordinal comes back one higher.
    // With in 3 and out 0 the handler sees 2 and the caller's status becomes 1.
    for (int in = 1; in <= 5; ++in)
        for (int out = 0; out <= 4; ++out) {
            SCOPED_TRACE("in " + std::to_string(in) + ", out ordinal " + std::to_string(out));
            // -1 is no ordinal from 0 to 4, so a handler that did not run cannot pass the check.
            int seen = -1;
            auto handle = [&](TEventStatus& s) {
                seen = static_cast<int>(s);
                s = static_cast<TEventStatus>(out);
            };
            query.OnFetchProgress = [&](TCustomADODataSet*, int, int, TEventStatus& s) { handle(s); };
            query.OnFetchComplete = [&](TCustomADODataSet*, const Error*, TEventStatus& s) { handle(s); };

            int status = in;
            EXPECT_EQ(query.FetchProgressSink(10, 20, status), S_OK);
            EXPECT_EQ(seen, in - 1);
            EXPECT_EQ(status, out + 1);

            // Both variables still hold the first sink's results; without the reset the second
            // sink could pass on them.
            seen = -1;
            status = in;
            EXPECT_EQ(query.FetchCompleteSink(nullptr, status), S_OK);
            EXPECT_EQ(seen, in - 1);
            EXPECT_EQ(status, out + 1);
        }
    // 5 statuses times 5 ordinals times 2 sinks.
    EXPECT_EQ(answers.size(), 50u);
    EXPECT_EQ(answers[0], (Answer{"FetchProgress", S_OK, 1}));
    EXPECT_EQ(answers[1], (Answer{"FetchComplete", S_OK, 1}));
}

TEST_F(SinkTest, AThrowingHandlerOrABadStatusIsAnsweredUnexpectedWithTheStatusAsPassed)
{
    struct Case {
        const char* name;
        int status;
        std::function<void(TEventStatus&)> handler;
        // False where the incoming status lies outside 1 to 5: the sink must refuse it before
        // calling the handler.
        bool handlerRuns;
    };
    const Case cases[] = {
        {"status 0", 0, [](TEventStatus& s) { s = TEventStatus::esCancel; }, false},
        {"status 6", 6, [](TEventStatus& s) { s = TEventStatus::esCancel; }, false},
        {"status -1", -1, [](TEventStatus& s) { s = TEventStatus::esCancel; }, false},
        {"library exception", 1,
         [](TEventStatus& s) {
             // Assigned before the throw, so a sink that wrote the handler's value back despite
             // the exception would be caught by the status check.
             s = TEventStatus::esCancel;
             throw EInvalidOperation("no");
         },
         true},
        {"silent exception", 3,
         [](TEventStatus& s) {
             s = TEventStatus::esCancel;
             throw EAbort("quiet");
         },
         true},
        {"standard exception", 2, [](TEventStatus&) { throw std::runtime_error("no"); }, true},
        {"anything thrown", 5, [](TEventStatus&) { throw 42; }, true},
        {"no such status left", 1, [](TEventStatus& s) { s = static_cast<TEventStatus>(9); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, and the comparison below takes the whole list.
        answers.clear();
        int runs = 0;
        // The handlers refer to runs and c, which last for one turn of the loop, so they are set
        // anew before the sinks are called.
        query.OnFetchProgress = [&](TCustomADODataSet*, int, int, TEventStatus& s) {
            ++runs;
            c.handler(s);
        };
        query.OnFetchComplete = [&](TCustomADODataSet*, const Error*, TEventStatus& s) {
            ++runs;
            c.handler(s);
        };
        int status = c.status;
        EXPECT_EQ(query.FetchProgressSink(1, 1, status), E_UNEXPECTED);
        EXPECT_EQ(status, c.status);
        status = c.status;
        EXPECT_EQ(query.FetchCompleteSink(nullptr, status), E_UNEXPECTED);
        EXPECT_EQ(status, c.status);
        // One run for each of the two sinks, or none at all.
        EXPECT_EQ(runs, c.handlerRuns ? 2 : 0);
        // A refused call is reported too, exactly once per sink, with the status as it was passed
        // in.
        EXPECT_EQ(answers,
                  (std::vector<Answer>{{"FetchProgress", E_UNEXPECTED, c.status},
                                       {"FetchComplete", E_UNEXPECTED, c.status}}));
    }
}

TEST_F(SinkTest, HandlersGetTheirArgumentsAndWithoutHandlersTheStatusStays)
{
    // No handler is set yet, so both sinks must answer S_OK and leave the status alone.
    int status = adStatusErrorsOccurred;
    EXPECT_EQ(query.FetchProgressSink(5, 6, status), S_OK);
    EXPECT_EQ(query.FetchCompleteSink(nullptr, status), S_OK);
    EXPECT_EQ(status, adStatusErrorsOccurred);

    // The constant is above the largest positive 32-bit signed value, hence the unsigned literal
    // and the cast.
    Error error{"the engine's words", static_cast<HRESULT>(0x80004005u)};
    TCustomADODataSet* seenDataSet = nullptr;
    const Error* seenError = nullptr;
    int seenProgress = 0, seenMax = 0;
    query.OnFetchProgress = [&](TCustomADODataSet* d, int p, int m, TEventStatus&) {
        seenDataSet = d;
        seenProgress = p;
        seenMax = m;
    };
    query.OnFetchComplete = [&](TCustomADODataSet*, const Error* e, TEventStatus&) { seenError = e; };
    EXPECT_EQ(query.FetchProgressSink(-3, 2147483647, status), S_OK); // handed on as they come
    EXPECT_EQ(seenDataSet, &query);
    EXPECT_EQ(seenProgress, -3);
    EXPECT_EQ(seenMax, 2147483647);
    EXPECT_EQ(query.FetchCompleteSink(&error, status), S_OK);
    // Compares addresses: the handler gets the caller's own Error object, not a copy.
    EXPECT_EQ(seenError, &error);
}
