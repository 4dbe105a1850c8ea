// The parser of .strings files.
#include "Foundation/StringTable.h"

#include <cstdint>

#include "Foundation/UTF8.h"

namespace Foundation {

namespace {

// Reads entries of the form "key" = "value"; into a table, with white space and comments allowed
// between the tokens. parse drives the work in one pass: skipSpaceAndComments, quoted and expect
// each consume one piece at mPos, or record a reason and a line through setFailure and answer
// false, which fail turns into the message. Characters are consumed through advance alone, so that
// mLine stays in step with mPos. The position is never reset, so a Parser serves for one parse.
class Parser {
public:
    explicit Parser(std::string_view text) : mText(text) {}

    // The end of the text is accepted only where a key could start, so an empty text gives an
    // empty table. Any error discards the entries read so far.
    std::optional<StringTable> parse(std::string* error) {
        StringTable table;
        while (skipSpaceAndComments()) {
            if (atEnd()) return table;
            std::string key;
            if (!quoted(key, "a quoted key")) return fail(error);
            if (!skipSpaceAndComments()) return fail(error);
            if (!expect('=', "\"=\" after the key")) return fail(error);
            if (!skipSpaceAndComments()) return fail(error);
            std::string value;
            if (!quoted(value, "a quoted value after \"=\"")) return fail(error);
            if (!skipSpaceAndComments()) return fail(error);
            if (!expect(';', "\";\" after the value")) return fail(error);
            // A key that occurs twice keeps its last value.
            table.insert_or_assign(std::move(key), std::move(value));
        }
        // Reached only when a comment before a key, or after the last entry, is not closed.
        return fail(error);
    }

private:
    bool atEnd() const { return mPos >= mText.size(); }
    // Answers '\0' past the end, which lets callers look ahead without a bounds check. A real zero
    // byte looks the same, so atEnd decides where the difference matters.
    char peek(std::size_t ahead = 0) const {
        return mPos + ahead < mText.size() ? mText[mPos + ahead] : '\0';
    }
    // Must not be called at the end of the text, because it reads the current character to count
    // lines.
    void advance() {
        if (mText[mPos] == '\n') ++mLine;
        ++mPos;
    }

    std::nullopt_t fail(std::string* error) const {
        if (error != nullptr) *error = "line " + std::to_string(mFailLine) + ": " + mReason;
        return std::nullopt;
    }
    bool setFailure(std::string reason) {
        mFailLine = mLine;
        mReason = std::move(reason);
        return false;
    }

    bool skipSpaceAndComments() {
        while (!atEnd()) {
            char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                advance();
            } else if (c == '/' && peek(1) == '/') {
                while (!atEnd() && peek() != '\n') advance();
            } else if (c == '/' && peek(1) == '*') {
                const std::size_t startLine = mLine;
                advance();
                advance();
                while (!(peek() == '*' && peek(1) == '/')) {
                    if (atEnd()) {
                        // Reports the line where the comment opened; mLine has by now run on to
                        // the last line of the text.
                        mLine = startLine;
                        return setFailure("unterminated comment");
                    }
                    advance();
                }
                advance();
                advance();
            } else {
                return true;
            }
        }
        return true;
    }

    // A missing separator is reported on the line of what it should follow.
    bool expect(char c, const char* what) {
        if (atEnd() || peek() != c) {
            mLine = mTokenEndLine;
            return setFailure(std::string("expected ") + what);
        }
        advance();
        return true;
    }

    // Takes exactly four digits, so a fifth stays ordinary text. The end of the text shows up as
    // '\0', which is no digit, and fails the same way.
    bool hexEscape(std::uint32_t& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            char c = peek();
            unsigned digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<unsigned>(c - 'A' + 10);
            } else {
                return setFailure("\\U needs four hexadecimal digits");
            }
            unit = unit * 16 + digit;
            advance();
        }
        return true;
    }

    // \Uxxxx is a UTF-16 unit: a high surrogate must be followed by an escaped low one.
    bool unicodeEscape(std::string& out) {
        std::uint32_t unit;
        if (!hexEscape(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return setFailure("\\U escape holds a lone low surrogate");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (!(peek() == '\\' && (peek(1) == 'U' || peek(1) == 'u'))) {
                return setFailure("\\U escape holds a lone high surrogate");
            }
            advance();
            advance();
            std::uint32_t low;
            if (!hexEscape(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return setFailure("\\U escape holds a lone high surrogate");
            // Each surrogate supplies ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        UTF8::append(out, unit);
        return true;
    }

    // Appends to out, which parse passes in empty. A string may run over several lines, and
    // unescaped bytes are copied without checking that they are UTF-8.
    bool quoted(std::string& out, const char* what) {
        if (atEnd() || peek() != '"') return setFailure(std::string("expected ") + what);
        const std::size_t startLine = mLine;
        advance();
        while (true) {
            if (atEnd()) {
                mLine = startLine;
                return setFailure("unterminated string");
            }
            char c = peek();
            advance();
            if (c == '"') {
                // Taken at the closing quote, so for a string over several lines it is the last of
                // them.
                mTokenEndLine = mLine;
                return true;
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            // A backslash may be the last byte of the text; advancing past it without this test
            // would read beyond the end.
            if (atEnd()) {
                mLine = startLine;
                return setFailure("unterminated string");
            }
            char escaped = peek();
            advance();
            switch (escaped) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'U':
            case 'u':
                if (!unicodeEscape(out)) return false;
                break;
            // \" \\ and any other escaped character stand for themselves ("Don\'t").
            default: out.push_back(escaped); break;
            }
        }
    }

    std::string_view mText;
    std::size_t mPos = 0;
    std::size_t mLine = 1;
    std::size_t mTokenEndLine = 1;
    std::size_t mFailLine = 1;
    std::string mReason = "malformed";
};

}  // namespace

// A leading UTF-8 byte order mark is dropped, since the parser would otherwise reject it as
// something other than a quoted key.
std::optional<StringTable> parseStringTable(std::string_view text, std::string* error) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return Parser(text).parse(error);
}

}  // namespace Foundation
