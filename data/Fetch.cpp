// One open of a row query (being written).
#include "Fetch.h"

// Create hands out a shared_ptr to a state that takes over the connection and the statement. Start
// stores the handlers, and Close sets the closed flag.
std::shared_ptr<FetchState> FetchState::Create(std::unique_ptr<Database> db, std::unique_ptr<Statement> statement,
                                               IMainThreadQueue& queue, std::size_t memoryLimit)
{
    return std::shared_ptr<FetchState>(new FetchState(std::move(db), std::move(statement), queue, memoryLimit));
}
FetchState::FetchState(std::unique_ptr<Database> db, std::unique_ptr<Statement> statement, IMainThreadQueue& queue,
                       std::size_t memoryLimit)
    : store_(1, memoryLimit), queue_(queue), statement_(std::move(statement)), db_(std::move(db))
{
}
// Close only sets a flag, so an earlier explicit call does no harm here.
FetchState::~FetchState() { Close(); }
void FetchState::Start(Handlers handlers) { handlers_ = std::move(handlers); }
void FetchState::Wait() {}
void FetchState::Close() { closed_ = true; }
