// A fake hiscore server for the hiscore service's tests, on 127.0.0.1 only.
//
//     fake_hiscore_server DIR
//
// Binds a free port and prints it on its own line. Speaks HTTP/1.1, one request per connection,
// and answers as the hiscore server does: "tables" lists the tables T and W; "get" gives a
// table's rows best first with ranks, marking the rows of "username" as the account's;
// "submit" deciphers and parses the score document and takes a score that enters its table
// (at most 500 rows), checking the password of a named account (the first one used makes the
// account); "medals" deciphers the medal document. A "get" without a type is a protocol error.
//
// The first line of DIR/mode, read at every request, changes the answer: "message TEXT" and
// "protocolError TEXT" refuse, "nohiscore" answers a document without "hiscore", "status500"
// fails with HTTP 500, "stall" never answers, "raw" answers the bytes of DIR/reply.xml.
// Every request is written to DIR before it is answered: N.target (the raw path and query),
// N.doc (the deciphered document of a submission), then the empty N.done, N counting from 1.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/encrypt.h"
#include "files/xml_node.h"
#include "frontend/build_settings.h"

namespace {

// One line of a score table. A guid appears at most once in a table, because Submit drops the
// older row before it adds a better one. Submit does not fill serverData, so Get sends it empty.
struct TRow {
    std::string name;
    std::string guid;
    std::string data;
    std::string serverData;
    std::string ver;
    bool anonymous = true;
    int score = 0;
};

std::string gDir;
// Guards the request counter, the tables and the accounts. Serve takes it once per request, and
// the functions it calls rely on that without locking. gDir needs no lock: main sets it before the
// first thread starts.
std::mutex gLock;
int gRequests = 0;
// Keyed by table type. Rows are kept highest score first, at most 500 of them, and both Get and
// Submit depend on that order.
std::map<std::string, std::vector<TRow>> gTables;
std::map<std::string, std::string> gAccounts;

// The stream is closed on return, so the bytes are in the file before the caller writes the next
// one.
void WriteFile(std::string const& name, std::string const& bytes) {
    std::ofstream out(gDir + "/" + name, std::ios::binary);
    out << bytes;
}

// A missing file gives an empty line, which matches no mode, so the server then answers normally.
std::string ReadFirstLine(std::string const& name) {
    std::ifstream in(gDir + "/" + name, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string ReadAll(std::string const& name) {
    std::ifstream in(gDir + "/" + name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Turns %XX into its byte, so "a%2Fb" becomes "a/b". A percent sign without two hex digits after
// it stays as it is, as in "100%", and a plus is not turned into a space.
std::string Decode(std::string const& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isxdigit((unsigned char)text[i + 1]) &&
            isxdigit((unsigned char)text[i + 2])) {
            out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits first and decodes afterwards, so an escaped "&" or "=" inside a value does not break it
// apart. Names are not decoded, a pair without "=" is dropped, and of a repeated name the last one
// counts.
std::map<std::string, std::string> Arguments(std::string const& query) {
    std::map<std::string, std::string> args;
    std::istringstream in(query);
    std::string pair;
    while (std::getline(in, pair, '&')) {
        size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            args[pair.substr(0, eq)] = Decode(pair.substr(eq + 1));
        }
    }
    return args;
}

std::string Deciphered(std::string const& base64) {
    // A new cipher for each call, so requests share no cipher state.
    TEncrypt cipher(QZ_SETTINGS_KEY);
    return cipher.DecryptStr(base64.c_str()).c_str();
}

// Builds, for example, a hiscore element with a message child that holds the text.
std::string Refusal(char const* element, std::string const& text) {
    TXmlNode hiscore("hiscore");
    hiscore.CreateChild(element)->SetContent(text.c_str());
    return hiscore.AsString().c_str();
}

// False when the account exists with another password; a new account is made.
bool CheckLogin(std::string const& name, std::string const& password) {
    // The caller must hold gLock. Otherwise two first logins under one name could both create the
    // account.
    auto it = gAccounts.find(name);
    if (it == gAccounts.end()) {
        gAccounts[name] = password;
        return true;
    }
    return it->second == password;
}

std::string Tables() {
    return "<hiscore><tables><table table=\"T\" name=\"Tea time\"/>"
           "<table table=\"W\" name=\"Weekly\"/></tables></hiscore>";
}

// The map is not const because looking up a missing name adds it with an empty value, which the
// checks here treat as not given.
std::string Get(std::map<std::string, std::string>& args) {
    if (args["type"].empty()) {
        return Refusal("protocolError", "Missing required parameter: type");
    }
    // An unknown type creates an empty table, so the answer is an empty list and not a refusal.
    std::vector<TRow>& rows = gTables[args["type"]];
    TXmlNode hiscore("hiscore");
    TXmlNode* scores = hiscore.CreateChild("scores");
    int rank = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Equal scores share the rank of the first of them: 90, 80, 80, 70 get ranks 1, 2, 2, 4.
        if (i == 0 || rows[i].score != rows[i - 1].score) {
            rank = int(i) + 1;
        }
        TXmlNode* score = scores->CreateChild("score");
        score->SetAttribute("rank", rank);
        score->SetAttribute("score", rows[i].score);
        score->SetAttribute("name", rows[i].name.c_str());
        score->SetAttribute("data", rows[i].data.c_str());
        score->SetAttribute("serverData", rows[i].serverData.c_str());
        score->SetAttribute("ver", rows[i].ver.c_str());
        score->SetAttribute("guid", rows[i].guid.c_str());
        score->SetAttribute("anonymous", rows[i].anonymous ? "true" : "false");
        // An anonymous row is never marked, even if its name equals the username asked for.
        if (!rows[i].anonymous && !args["username"].empty() && rows[i].name == args["username"]) {
            score->SetAttribute("account", "true");
        }
    }
    return hiscore.AsString().c_str();
}

std::string Submit(std::string const& document) {
    TXmlNode root;
    root.ParseString(document.c_str());
    TXmlNode* score = root.GetChild("score");
    // Also reached when there is no document at all, since then there is no score element to find.
    if (!score) {
        return Refusal("protocolError", "the score could not be read");
    }
    TRow row;
    row.name = score->GetAttribute("name").c_str();
    row.guid = score->GetAttribute("guid").c_str();
    row.data = score->GetAttribute("data").c_str();
    row.ver = score->GetAttribute("ver").c_str();
    row.score = atoi(score->GetAttribute("score").c_str());
    std::string password = score->GetAttribute("password").c_str();
    // A score without a password is anonymous and skips the login, so it can use any name without
    // touching the accounts.
    row.anonymous = password.empty();
    // Checked before the table is touched, so a refused login changes no row.
    if (!row.anonymous && !CheckLogin(row.name, password)) {
        return Refusal("message", "hiscore.error.invalidUsernameOrPassword");
    }
    std::vector<TRow>& rows = gTables[score->GetAttribute("type").c_str()];
    // One row per guid: an equal or lower score leaves the old row and gets an answer without a
    // rank, a higher one replaces it. The break is needed because erase invalidates the iterator.
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (it->guid == row.guid) {
            if (it->score >= row.score) {
                return "<hiscore/>";
            }
            rows.erase(it);
            break;
        }
    }
    // With 500 rows and a last score of 40, a new 40 stays out and a 41 gets in.
    if (rows.size() >= 500 && rows.back().score >= row.score) {
        return "<hiscore/>";
    }
    // Finds the first lower score, so a new row goes behind those equal to it: 80 added to 90, 80,
    // 80, 70 lands at index 3.
    auto at = std::find_if(rows.begin(), rows.end(),
                           [&](TRow const& r) { return r.score < row.score; });
    // Worked out before the insert, which may move the rows and invalidate the iterator.
    int rank = int(at - rows.begin()) + 1;
    rows.insert(at, row);
    if (rows.size() > 500) {
        rows.pop_back();
    }
    return "<hiscore><score rank=\"" + std::to_string(rank) + "\"/></hiscore>";
}

// Checks the login and accepts; the medals themselves are not stored. As in Submit, a name not
// seen before becomes an account with the password given.
std::string Medals(std::string const& document) {
    TXmlNode root;
    root.ParseString(document.c_str());
    TXmlNode* medals = root.GetChild("medals");
    if (!medals) {
        return Refusal("protocolError", "the medals could not be read");
    }
    if (!CheckLogin(medals->GetAttribute("name").c_str(),
                    medals->GetAttribute("password").c_str())) {
        return Refusal("message", "hiscore.error.invalidUsernameOrPassword");
    }
    return "<hiscore><medals/></hiscore>";
}

void SendAll(int fd, std::string const& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
        // has hung up into an error here, where SIGPIPE would end the whole server.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += size_t(n);
    }
}

// Handles one connection on its own thread and owns fd, closing it on both ways out.
void Serve(int fd) {
    std::string request;
    char buffer[65536];
    // Reads until the blank line that ends the headers. Everything needed is in the request line,
    // so a body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            close(fd);
            return;
        }
        request.append(buffer, size_t(n));
    }
    std::string line = request.substr(0, request.find("\r\n"));
    // Takes what lies between the first and the last space, so a target with a raw space in it is
    // recorded whole. A line with fewer than two spaces gives an empty target.
    size_t start = line.find(' ');
    size_t end = line.rfind(' ');
    std::string target = start < end ? line.substr(start + 1, end - start - 1) : "";
    size_t q = target.find('?');
    std::string query = q == std::string::npos ? "" : target.substr(q + 1);

    std::string status = "200 OK";
    std::string body;
    bool stall = false;
    {
        // Held while the files are written and the answer is built, so requests are numbered and
        // applied one at a time.
        std::lock_guard<std::mutex> hold(gLock);
        int n = ++gRequests;
        std::map<std::string, std::string> args = Arguments(query);
        std::string document;
        if (args["action"] == "submit") {
            document = Deciphered(args["score"]);
        } else if (args["action"] == "medals") {
            document = Deciphered(args["medals"]);
        }
        WriteFile(std::to_string(n) + ".target", target);
        WriteFile(std::to_string(n) + ".doc", document);
        // Must come last: whoever sees N.done can read the other two files in full. N.doc is
        // written for every request and is empty when there was nothing to decipher.
        WriteFile(std::to_string(n) + ".done", "");

        std::string mode = ReadFirstLine("mode");
        // A mode is checked before the action, so a submission made under one is recorded in DIR
        // but does not change the tables. The 8 and the 14 below are the lengths of "message " and
        // "protocolError ", space included.
        if (mode.rfind("message ", 0) == 0) {
            body = Refusal("message", mode.substr(8));
        } else if (mode.rfind("protocolError ", 0) == 0) {
            body = Refusal("protocolError", mode.substr(14));
        } else if (mode == "nohiscore") {
            body = "<answer><scores/></answer>";
        } else if (mode == "status500") {
            status = "500 Internal Server Error";
            body = "broken";
        } else if (mode == "stall") {
            stall = true;
        } else if (mode == "raw") {
            body = ReadAll("reply.xml");
        } else if (args["action"] == "tables") {
            body = Tables();
        } else if (args["action"] == "get") {
            body = Get(args);
        } else if (args["action"] == "submit") {
            body = Submit(document);
        } else if (args["action"] == "medals") {
            body = Medals(document);
        } else {
            body = Refusal("protocolError", "unknown action");
        }
    }
    // Outside the block that holds gLock, so other requests are still answered while this one
    // waits.
    if (stall) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
    SendAll(fd, "HTTP/1.1 " + status + "\r\nContent-Type: text/xml\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_hiscore_server DIR\n");
        return 2;
    }
    gDir = argv[1];
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one, which getsockname reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("fake_hiscore_server");
        return 1;
    }
    // Printed only once the socket is listening, so whoever reads the number can connect at once.
    // The flush matters because output to a pipe is buffered and this process does not exit.
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    for (;;) {
        int client = accept(listener, nullptr, nullptr);
        if (client >= 0) {
            // One detached thread per connection keeps a stalled request from holding up the
            // accept loop.
            std::thread(Serve, client).detach();
        }
    }
}
