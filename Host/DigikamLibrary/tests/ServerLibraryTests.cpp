// The server side: one private MariaDB server for the whole program, passwords, and the shared tests.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <utility>

#include "DigikamLibrary/DigikamLibrarySource.h"
#include "LibraryFixture.h"
#include "MariadbConnection.h"
#include "PhotoReader.h"
#include "SelectionResolver.h"
#include "TestServer.h"
#include "TestSupport/Environment.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

// The account the tests log in with: addReader() creates it, and the fault test further down names
// it to pick the connections it drops.
constexpr const char* kReader = "reader";
// The quote, the space and the non-ASCII letter make a login fail wherever the password is pasted
// into a statement or split without proper quoting.
constexpr const char* kPassword = "pa'ss wörd";

// The server is started once, before the first test, and stopped after the last.
class ServerEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // Missing programs are no failure: the reason is kept for the skip messages, and the run
        // can still succeed.
        if (auto missing = DigikamTest::TestServer::missingPrograms()) {
            sUnavailable = "no MariaDB server here: " + *missing;
            std::cerr << sUnavailable << "\n";
            return;
        }
        try {
            sServer = std::make_unique<DigikamTest::TestServer>();
            sServer->addReader(kReader, kPassword);
        } catch (const std::exception& failure) {
            // The programs are there, so the server must run: the tests skip, the program fails.
            sServer.reset();
            sUnavailable = failure.what();
            // A nonfatal failure lets the tests still run, so each can skip with the reason, while
            // RUN_ALL_TESTS() returns nonzero.
            ADD_FAILURE() << sUnavailable;
            return;
        }
        sBackend = DigikamTest::serverBackend(sServer->socket(), kReader, kPassword);
    }
    void TearDown() override {
        // The backend goes first, since it was made for the socket of the server stopped next.
        sBackend.reset();
        sServer.reset();
    }
    // Static, because GoogleTest owns the environment object and the tests and testBackend() reach
    // this state without an instance.
    static inline std::unique_ptr<DigikamTest::TestServer> sServer;
    static inline std::unique_ptr<DigikamTest::Backend> sBackend;
    static inline std::string sUnavailable;
};

// Stands in while no server runs, so that every test skips with the reason.
class MissingBackend final : public DigikamTest::Backend {
public:
    std::string name() const override { return "Mariadb"; }
    std::string unavailable() const override { return ServerEnvironment::sUnavailable; }
    // Null here means that a caller has to look at unavailable() before it uses a builder.
    std::unique_ptr<DigikamTest::LibraryBuilder> create(const std::string&) override { return nullptr; }
    DigikamLibrary::LibraryLocation location(const std::string&) override { return DigikamLibrary::ServerLocation{}; }
};

}  // namespace

namespace DigikamTest {

Backend& testBackend() {
    static MissingBackend missing;
    return ServerEnvironment::sBackend ? *ServerEnvironment::sBackend : missing;
}

}  // namespace DigikamTest

namespace {

using namespace DigikamLibrary;

class ServerLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp() also keeps the test body from running, so the bodies can use sServer
        // without checking it.
        if (!ServerEnvironment::sServer) GTEST_SKIP() << ServerEnvironment::sUnavailable;
        // The builder is local to SetUp(), so it is gone before the test body opens the database
        // as the reader.
        DigikamTest::LibraryBuilder library(DigikamTest::serverWriter(ServerEnvironment::sServer->socket(), "passwords"),
                                            DigikamTest::Dialect::Mariadb);
        DigikamTest::fillSampleLibrary(library, mFolder.path());
    }
    TestSupport::TemporaryDirectory mFolder;
    // Points at the sample database with the given credentials. Tests that need another database
    // or socket change the returned copy.
    ServerLocation as(const std::string& user, const std::string& password) {
        ServerLocation server;
        server.user = user;
        server.password = password;
        server.socket = ServerEnvironment::sServer->socket();
        server.database = "passwords";
        return server;
    }
};

// The three pairs are a known user with a wrong password, the same user with an empty one, and a
// user the server does not know. All have to end in the same kind of error.
TEST_F(ServerLibrary, RefusedPasswordsAndUsersAreAccessDeniedWithoutThePassword) {
    for (const auto& [user, password] : {std::pair{std::string(kReader), std::string("wrong-secret")},
                                         std::pair{std::string(kReader), std::string()},
                                         std::pair{std::string("nobody"), std::string("wrong-secret")}}) {
        SCOPED_TRACE(user + "/" + password);
        auto opened = Library::open(as(user, password));
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, LibraryError::Kind::AccessDenied);
        EXPECT_TRUE(opened.error().message.starts_with("mysql://" + user + "@localhost/passwords")) << opened.error().message;
        EXPECT_EQ(opened.error().message.find("wrong-secret"), std::string::npos) << opened.error().message;
    }
}

TEST_F(ServerLibrary, PasswordFromTheEnvironmentOpensTheLibrary) {
    // Set before passwordFromEnvironment() is called, whose result is dereferenced without a check
    // and so needs the variable to exist.
    TestSupport::ScopedEnvironment password(kPasswordVariable, std::string(kPassword));
    auto location = as(kReader, *passwordFromEnvironment());
    auto source = DigikamLibrarySource::open(location);
    ASSERT_TRUE(source) << source.error().message;
    EXPECT_EQ(source.value()->imageCount(), 7);
}

TEST_F(ServerLibrary, MissingDatabaseAndServerCannotBeOpened) {
    auto location = as(kReader, kPassword);
    location.database = "no_such_library";
    auto noDatabase = Library::open(location);
    ASSERT_FALSE(noDatabase);
    EXPECT_NE(noDatabase.error().message.find("no_such_library"), std::string::npos) << noDatabase.error().message;

    // The location still names the missing database, but a connection that fails at the socket
    // gets no chance to ask for it.
    location.socket = "/nonexistent/mysqld.sock";
    auto noServer = Library::open(location);
    ASSERT_FALSE(noServer);
    EXPECT_EQ(noServer.error().kind, LibraryError::Kind::CannotOpen);
}

// Runs fault at the first row the server sends, then goes on reading.
class FaultingConnection final : public Connection {
public:
    // Keeps a reference to inner, which must outlive this object. The fault belongs to the
    // connection, not to a query, so it runs once however many queries follow.
    FaultingConnection(Connection& inner, std::function<void()> fault) : mInner(inner), mFault(std::move(fault)) {}
    QueryResult query(std::string_view sql, std::span<const Parameter> parameters,
                      const std::function<void(const Row&)>& onRow) override {
        return mInner.query(sql, parameters, [&](const Row& row) {
            // The exchange empties mFault before the call, so later rows find nothing to run. The
            // row that set it off is still handed on.
            if (mFault) std::exchange(mFault, nullptr)();
            onRow(row);
        });
    }
    std::string_view tableListing() const override { return mInner.tableListing(); }
    QueryResult beginRead() override { return mInner.beginRead(); }
    void endRead() override { mInner.endRead(); }

private:
    Connection& mInner;
    std::function<void()> mFault;
};

TEST_F(ServerLibrary, AServerThatGoesAwayOrStopsAnsweringMidwayIsToldWithTheConnectorsReasonAndTheStep) {
    // More rows than the connection's buffers hold, so that the fault comes while they arrive.
    {
        DigikamTest::LibraryBuilder library(DigikamTest::serverWriter(ServerEnvironment::sServer->socket(), "many"),
                                            DigikamTest::Dialect::Mariadb);
        // One transaction for all 20000 photos, which spares a commit for each. The names alone
        // come to over 4 MB, at 205 to 209 characters each.
        library.writer().begin();
        const auto album = library.addAlbum(library.addRoot("P", DigikamTest::pathIdentifier(mFolder.path()), "/"), "/a");
        for (int i = 0; i < 20000; ++i) {
            DigikamTest::PhotoSpec spec;
            spec.album = album;
            spec.name = std::string(200, 'n') + std::to_string(i) + ".jpg";
            library.addPhoto(spec);
        }
        library.writer().commit();
    }
    ServerLocation location = as(kReader, kPassword);
    location.database = "many";
    // The same text is passed to the readers and expected at the front of their errors, so the
    // comparison below can cover the whole message.
    const std::string where = describe(LibraryLocation(location));
    struct Case {
        const char* what;
        std::function<void()> fault;
        std::string reason;
    };
    const Case cases[] = {
        {"goes away", [] { ServerEnvironment::sServer->dropConnectionsOf(kReader); },
         "Lost connection to server during query"},
        {"stops answering", [] { ServerEnvironment::sServer->pause(); },
         "Lost connection to server during query (no answer within the read timeout of 1 s)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The 1000 ms given here are the "1 s" in the reason expected of the paused server.
        auto connection = openMariadb(location, std::chrono::milliseconds(1000));
        ASSERT_TRUE(connection) << connection.error().message;
        // Tables and selection are read over the plain connection, so that the fault strikes in
        // readPhotos() and the error names that step.
        auto tables = readLibraryTables(*connection.value(), where, {}, [](const std::string&) {});
        ASSERT_TRUE(tables) << tables.error().message;
        auto selection = resolveSelection(tables.value(), {}, where);
        ASSERT_TRUE(selection) << selection.error().message;
        FaultingConnection faulting(*connection.value(), test.fault);
        // Resumes the server however the round ends, also when an ASSERT returns early; a server
        // left paused would hang what follows. Declared after the connection, it is destroyed
        // first, so the connection is closed against a running server.
        const struct Resumed {
            ~Resumed() { ServerEnvironment::sServer->resume(); }
        } resumed;
        auto photos = readPhotos(faulting, tables.value(), selection.value(), where, [](const std::string&) {});
        ASSERT_FALSE(photos);
        EXPECT_EQ(photos.error().kind, LibraryError::Kind::ReadFailed);
        EXPECT_EQ(photos.error().message, where + ": reading the photos: " + test.reason);
    }
}

}  // namespace

// The tests bring their own main() because the environment has to be registered before
// RUN_ALL_TESTS(). GoogleTest takes ownership of it and deletes it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);
    return RUN_ALL_TESTS();
}
