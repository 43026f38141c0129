/*
 * Expands terminfo parameter strings with a small stack machine: plain characters go straight to
 * the output, while a % escape pushes a value, combines values from the stack, prints one or
 * steers a conditional. run() makes one forward pass and hands the letter after each % to step();
 * the helpers share its read position, so whatever they consume is not seen again by the loop.
 * Padding delays mean nothing to the expander, which copies them as text, so a separate function
 * strips them.
 */
#include "runtime/console/TerminfoString.h"

#include <array>
#include <cstdio>
#include <vector>

namespace tidemark {

namespace {

// One object serves one expansion: run() uses up the position and the output, and the variables of
// %P and %g last no longer than the object.
class Expander {
public:
    Expander(std::string_view format, std::span<const int> parameters)
        : m_format(format)
    {
        // Parameters that were not supplied stay 0, and those after the ninth are ignored.
        for (std::size_t i = 0; i < parameters.size() && i < m_parameters.size(); ++i)
            m_parameters[i] = parameters[i];
    }

    std::string run()
    {
        while (m_position < m_format.size()) {
            char c = m_format[m_position++];
            if (c != '%') {
                m_out += c;
                continue;
            }
            // A lone % at the very end has no escape letter and is dropped.
            if (m_position >= m_format.size())
                break;
            step(m_format[m_position++]);
        }
        return m_out;
    }

private:
    int pop()
    {
        // An empty stack gives 0, so a string that pops too often still expands to its end.
        if (m_stack.empty())
            return 0;
        int value = m_stack.back();
        m_stack.pop_back();
        return value;
    }
    void push(int value) { m_stack.push_back(value); }

    // At the end this yields NUL and leaves the position alone, so a cut-off escape does not read
    // outside the view.
    char next() { return m_position < m_format.size() ? m_format[m_position++] : '\0'; }

    void step(char c)
    {
        switch (c) {
        case '%':
            m_out += '%';
            return;
        case 'c':
            m_out += static_cast<char>(pop());
            return;
        case 'p': {
            char digit = next();
            if (digit >= '1' && digit <= '9')
                push(m_parameters[static_cast<std::size_t>(digit - '1')]);
            return;
        }
        case 'P':
        case 'g': {
            char name = next();
            int* variable = nullptr;
            if (name >= 'a' && name <= 'z')
                variable = &m_dynamic[static_cast<std::size_t>(name - 'a')];
            else if (name >= 'A' && name <= 'Z')
                variable = &m_static[static_cast<std::size_t>(name - 'A')];
            // The bad name is already consumed; for %P the value stays on the stack.
            if (!variable)
                return;
            if (c == 'P')
                *variable = pop();
            else
                push(*variable);
            return;
        }
        case '\'': {
            // "%'0'" pushes 48. The cast keeps bytes from 80h up at 128 to 255 where char is
            // signed.
            push(static_cast<unsigned char>(next()));
            next(); // the closing quote
            return;
        }
        case '{': {
            int value = 0;
            while (m_position < m_format.size() && m_format[m_position] != '}')
                value = value * 10 + (m_format[m_position++] - '0');
            next();
            push(value);
            return;
        }
        case 'i':
            // This changes the parameters themselves, so only later %p escapes see it: with 4 and
            // 9, "%i%p1%d;%p2%dH" gives "5;10H".
            m_parameters[0] += 1;
            m_parameters[1] += 1;
            return;
        case 'l':
            // Parameters are integers, so there is no string to measure; the pop and push keep the
            // stack depth right.
            pop();
            push(0);
            return;
        case '+':
        case '-':
        case '*':
        case '/':
        case 'm':
        case '&':
        case '|':
        case '^':
        case '=':
        case '>':
        case '<':
        case 'A':
        case 'O': {
            // The right operand was pushed last: "%p1%p2%-" with 9 and 4 gives 9 - 4 = 5.
            int right = pop();
            int left = pop();
            push(binary(c, left, right));
            return;
        }
        case '!':
            push(!pop());
            return;
        case '~':
            push(~pop());
            return;
        case '?':
            return;
        case 't':
            // A false condition resumes after the matching %e, where an else-if chain tests its
            // next condition, or after %; if there is no else. A true one just runs on.
            if (!pop())
                skipTo(true);
            return;
        case 'e':
            // The then-part just ran: everything up to the matching end is the else-part.
            skipTo(false);
            return;
        case ';':
            return;
        default:
            // The character goes back because it may already be a flag, a width digit or the
            // conversion letter.
            --m_position;
            formatNumber();
            return;
        }
    }

    static int binary(char op, int left, int right)
    {
        switch (op) {
        case '+':
            return left + right;
        case '-':
            return left - right;
        case '*':
            return left * right;
        case '/':
            // A zero divisor gives 0, here and for the remainder, instead of undefined behaviour.
            return right ? left / right : 0;
        case 'm':
            return right ? left % right : 0;
        case '&':
            return left & right;
        case '|':
            return left | right;
        case '^':
            return left ^ right;
        case '=':
            return left == right;
        case '>':
            return left > right;
        case '<':
            return left < right;
        case 'A':
            return left && right;
        case 'O':
            return left || right;
        }
        return 0;
    }

    // Skips to the matching %e (when stopAtElse) or %; of the current conditional level.
    void skipTo(bool stopAtElse)
    {
        // Counts conditionals opened while skipping, so that their own %e and %; do not end the
        // skip.
        int depth = 0;
        while (m_position < m_format.size()) {
            if (m_format[m_position++] != '%')
                continue;
            // Consuming the character after % as a pair keeps the literal "%%;" from being taken
            // for an end.
            char c = next();
            if (c == '?') {
                ++depth;
            } else if (c == ';') {
                if (depth == 0)
                    return;
                --depth;
            } else if (c == 'e' && stopAtElse && depth == 0) {
                return;
            }
        }
    }

    // %[[:]flags][width[.precision]][doxXs]
    void formatNumber()
    {
        std::string format = "%";
        // The colon lets '-' and '+' be flags; directly after % they are the arithmetic operators.
        if (m_position < m_format.size() && m_format[m_position] == ':')
            ++m_position;
        while (m_position < m_format.size()) {
            char c = m_format[m_position];
            bool accepted = c == '-' || c == '+' || c == '#' || c == ' ' || c == '.'
                || (c >= '0' && c <= '9');
            if (!accepted)
                break;
            format += c;
            ++m_position;
        }
        char conversion = next();
        // Unknown escapes end up here and vanish without popping anything. It also ensures that
        // snprintf sees exactly one integer conversion, matching its one int argument.
        if (conversion != 'd' && conversion != 'o' && conversion != 'x' && conversion != 'X')
            return;
        format += conversion;
        std::array<char, 64> buffer{};
        int length = std::snprintf(buffer.data(), buffer.size(), format.c_str(), pop());
        // snprintf returns the length it wanted, so a wide field is cut to the 63 characters that
        // fit before the NUL.
        if (length > 0)
            m_out.append(buffer.data(),
                static_cast<std::size_t>(length) < buffer.size() ? static_cast<std::size_t>(length)
                                                                 : buffer.size() - 1);
    }

    std::string_view m_format;
    std::size_t m_position = 0;
    std::array<int, 9> m_parameters{};
    std::array<int, 26> m_dynamic{};
    std::array<int, 26> m_static{};
    std::vector<int> m_stack;
    std::string m_out;
};

} // namespace

std::string expandTerminfoString(std::string_view format, std::span<const int> parameters)
{
    return Expander(format, parameters).run();
}

std::string terminfoStringWithoutPadding(std::string_view text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // "ab$<5>c" becomes "abc"; a "$<" with no closing '>' is copied as it stands.
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            std::size_t end = text.find('>', i + 2);
            if (end != std::string_view::npos) {
                i = end + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

} // namespace tidemark
