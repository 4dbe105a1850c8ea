// A private MariaDB server for one test or benchmark program, through the mariadb-test-server script.
#pragma once

#include <optional>
#include <string>

namespace DigikamTest {

class TestServer {
public:
    /// Why no server can run here (its programs are not installed), or none when one can.
    static std::optional<std::string> missingPrograms();

    /// Starts a server in a new temporary folder; throws std::runtime_error with the server's log when it
    /// does not come up. The server stops when the object goes, or when this process ends.
    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    const std::string& socket() const { return mSocket; }
    /// Creates user@localhost with password and lets it read every database.
    void addReader(const std::string& user, const std::string& password);

    /// Stops the server's process until resume(): it holds its connections and answers nothing, as a
    /// server that hangs does. The destructor resumes it.
    void pause();
    void resume();
    /// Ends every connection of user, as the server does for its clients when it goes away.
    void dropConnectionsOf(const std::string& user);

private:
    int serverProcess() const;

    std::string mFolder;
    std::string mSocket;
    bool mPaused = false;
};

}  // namespace DigikamTest
