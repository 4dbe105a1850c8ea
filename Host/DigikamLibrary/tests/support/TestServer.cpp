// The test server: the script starts and stops it; users are added over root's socket login.
#include "TestServer.h"

#include <mysql.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <stdexcept>

namespace DigikamTest {
namespace {

// Runs a temporary MariaDB server through an external script and administers it as root over its
// Unix socket. The constructor makes a folder, has the script start the server and takes the
// socket path from the output; the destructor resumes a paused server, has the script stop it and
// removes the folder. User changes and dropped connections go through executeAsRoot, which
// connects anew for each call, while pausing signals the process named in the folder's pid file.
// Script arguments pass through shellWord, which turns it's into 'it'\''s'.
std::string shellWord(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

struct Ran {
    int status = -1;
    std::string output;
};

// Captures standard output only, so callers add 2>&1 to get error text too. The status stays -1
// when the pipe cannot be opened; otherwise it is pclose's wait status, where 0 means a clean
// exit.
Ran run(const std::string& command) {
    Ran ran;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return ran;
    std::array<char, 4096> buffer{};
    std::size_t count = 0;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) ran.output.append(buffer.data(), count);
    ran.status = ::pclose(pipe);
    return ran;
}

std::string script() { return GLEANERY_MARIADB_TEST_SERVER; }

MYSQL* connectAsRoot(const std::string& socket) {
    MYSQL* db = mysql_init(nullptr);
    if (!mysql_real_connect(db, "localhost", "root", "", nullptr, 0, socket.c_str(), 0)) {
        const std::string message = mysql_error(db);
        mysql_close(db);
        throw std::runtime_error("test server: " + message);
    }
    return db;
}

// The tests' own names and passwords as SQL literals, escaped for the connection db.
std::string literal(MYSQL* db, const std::string& text) {
    // Escaping can double each byte, and a terminator is added. For o'k that reserves 7 bytes; the
    // result o\'k takes 4, and the string shrinks to that.
    std::string escaped(text.size() * 2 + 1, '\0');
    escaped.resize(mysql_real_escape_string(db, escaped.data(), text.data(), text.size()));
    return "'" + escaped + "'";
}

// Runs, logged in as root, the statements statementsFor answers for that connection.
void executeAsRoot(const std::string& socket, const std::function<std::vector<std::string>(MYSQL*)>& statementsFor) {
    MYSQL* db = connectAsRoot(socket);
    // The list is built in full before its first statement runs, and the first failure skips the
    // rest.
    for (const std::string& sql : statementsFor(db)) {
        if (mysql_real_query(db, sql.data(), sql.size()) != 0) {
            const std::string message = mysql_error(db);
            mysql_close(db);
            throw std::runtime_error("test server: " + message);
        }
    }
    mysql_close(db);
}

}  // namespace

std::optional<std::string> TestServer::missingPrograms() {
    const Ran checked = run(shellWord(script()) + " check 2>&1");
    if (checked.status == 0) return std::nullopt;
    return checked.output.empty() ? std::string("the MariaDB server is not installed") : checked.output;
}

TestServer::TestServer() {
    // A short folder under /tmp: a Unix socket's path is limited to about 100 bytes.
    char folder[] = "/tmp/gleanery-mariadb-XXXXXX";
    // mkdtemp writes the final name over the X's, hence a writable array instead of a pointer to a
    // literal.
    if (::mkdtemp(folder) == nullptr) throw std::runtime_error("cannot make a folder for the test server");
    mFolder = folder;
    const Ran started =
        run(shellWord(script()) + " start " + shellWord(mFolder) + " " + std::to_string(::getpid()) + " 2>&1");
    if (started.status != 0) {
        // The destructor does not run when the constructor throws, so the folder has to be removed
        // here.
        std::filesystem::remove_all(mFolder);
        throw std::runtime_error("the MariaDB test server did not start: " + started.output);
    }
    // The script must print the socket path as its first line; without a newline, the whole output
    // is taken.
    mSocket = started.output.substr(0, started.output.find('\n'));
}

TestServer::~TestServer() {
    // A process halted by SIGSTOP does not act on an ordinary termination signal until it is
    // continued, so this comes before the stop.
    resume();
    run(shellWord(script()) + " stop " + shellWord(mFolder) + " 2>&1");
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
}

void TestServer::addReader(const std::string& user, const std::string& password) {
    // User names and passwords here are the tests' own constants; the server takes them only as literals.
    executeAsRoot(mSocket, [&](MYSQL* db) {
        // OR REPLACE lets a test add the same user again with another password.
        return std::vector<std::string>{
            "CREATE OR REPLACE USER " + literal(db, user) + "@'localhost' IDENTIFIED BY " + literal(db, password),
            "GRANT SELECT ON *.* TO " + literal(db, user) + "@'localhost'"};
    });
}

void TestServer::pause() {
    // SIGSTOP cannot be caught: connections stay open but get no answers until resume.
    if (::kill(serverProcess(), SIGSTOP) != 0) throw std::runtime_error("test server: cannot stop its process");
    mPaused = true;
}

void TestServer::resume() {
    if (!mPaused) return;
    ::kill(serverProcess(), SIGCONT);
    mPaused = false;
}

void TestServer::dropConnectionsOf(const std::string& user) {
    executeAsRoot(mSocket, [&](MYSQL* db) {
        const std::string sql = "SELECT ID FROM information_schema.PROCESSLIST WHERE USER = " + literal(db, user);
        std::vector<std::string> kills;
        // The result is read and freed before the KILL statements run on this same connection. Ids
        // 12 and 15 give two statements; no match gives an empty list and nothing runs.
        if (mysql_real_query(db, sql.data(), sql.size()) == 0) {
            if (MYSQL_RES* result = mysql_store_result(db)) {
                while (MYSQL_ROW row = mysql_fetch_row(result)) kills.push_back(std::string("KILL CONNECTION ") + row[0]);
                mysql_free_result(result);
            }
        }
        return kills;
    });
}

int TestServer::serverProcess() const {
    std::ifstream file(mFolder + "/mysqld.pid");
    int pid = 0;
    // Zero and negative ids are refused because kill would take them as process groups, 0 being
    // the tests' own.
    if (!(file >> pid) || pid <= 0) throw std::runtime_error("test server: no process id in " + mFolder);
    return pid;
}

}  // namespace DigikamTest
