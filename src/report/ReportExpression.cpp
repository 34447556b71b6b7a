/*
 * Turns the text of report expressions into ExprNode trees, and splits report texts into literal
 * pieces and bracketed expressions. Parser is a recursive-descent parser. It keeps one lookahead
 * token that advance() refills from the text, and each parse level calls the next tighter one: or,
 * and, not, comparison, additive, term, unary minus, primary. Every syntax problem throws
 * ReportError with the caller's file and line. UsesPageCount walks a parsed tree to find uses of
 * the total page count.
 */
#include "report/ReportExpression.h"

namespace contivo::report {

// The message joins file, line and problem as "file, riga N: problem", and the three parts are
// also kept apart for callers that show them separately.
ReportError::ReportError(const QString& file, int line, const QString& problem)
    : std::runtime_error(QStringLiteral("%1, riga %2: %3").arg(file).arg(line).arg(problem).toStdString())
    , m_file(file)
    , m_line(line)
    , m_problem(problem)
{
}

double Value::toNumber() const
{
    switch (type) {
    case Type::Number:
        return number;
    case Type::Text: {
        bool ok = false;
        const double n = text.trimmed().toDouble(&ok);
        return ok ? n : 0.0;
    }
    default:
        return 0.0;
    }
}

// Text counts as true whenever it is non-empty, so the text "0" is true while the number 0 is
// false. A date is true only if it is valid, and any other type is false.
bool Value::truthy() const
{
    switch (type) {
    case Type::Number:
        return number != 0;
    case Type::Text:
        return !text.isEmpty();
    case Type::Date:
        return date.isValid();
    default:
        return false;
    }
}

namespace {

// The names are upper case because call names are upper-cased before lookup, which makes function
// names case-insensitive. kSpecials is matched case-sensitively, so "page" is not Page.
const QStringList kFunctions = { QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("MIN"),
    QStringLiteral("MAX"), QStringLiteral("ABS"), QStringLiteral("IIF"), QStringLiteral("UPPER") };
const QStringList kSpecials
    = { QStringLiteral("Page"), QStringLiteral("Pages"), QStringLiteral("Today"), QStringLiteral("Now") };

struct Token {
    enum class Kind { End, Number, String, Name, Op, LParen, RParen, Comma, Dot };
    Kind kind = Kind::End;
    QString text;
    double number = 0;
};

// The constructor reads the first token, so m_token always holds the next unconsumed token and
// each parse method starts by looking at it.
class Parser {
public:
    Parser(const QString& text, const QString& file, int line)
        : m_text(text)
        , m_file(file)
        , m_line(line)
    {
        advance();
    }

    // An empty or all-space text fails before parsing. Anything left after a full expression also
    // fails, for example the "2" in "1 2".
    std::unique_ptr<ExprNode> parseAll()
    {
        if (m_token.kind == Token::Kind::End)
            fail(QStringLiteral("espressione vuota"));
        auto node = parseOr();
        if (m_token.kind != Token::Kind::End)
            fail(QStringLiteral("testo inatteso \"%1\" nell'espressione \"%2\"").arg(m_token.text, m_text));
        return node;
    }

private:
    [[noreturn]] void fail(const QString& problem) const { throw ReportError(m_file, m_line, problem); }

    // Skips spaces, then reads one token from m_pos and leaves m_pos just after it. At the end of
    // the text the token stays End.
    void advance()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        m_token = Token();
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text[m_pos];
        if (c.isDigit()) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
                ++m_pos;
            m_token.kind = Token::Kind::Number;
            m_token.text = m_text.mid(start, m_pos - start);
            bool ok = false;
            m_token.number = m_token.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("numero non valido \"%1\"").arg(m_token.text));
            return;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Either quote opens a string and only the same quote closes it, with no escapes. So
            // "it's" is readable inside double quotes, and a string that is never closed is an
            // error.
            const qsizetype end = m_text.indexOf(c, m_pos + 1);
            if (end < 0)
                fail(QStringLiteral("testo tra virgolette non chiuso nell'espressione \"%1\"").arg(m_text));
            m_token.kind = Token::Kind::String;
            m_token.text = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size()
                && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
                ++m_pos;
            m_token.kind = Token::Kind::Name;
            m_token.text = m_text.mid(start, m_pos - start);
            return;
        }
        // The character is consumed before the switch, so the token text is always the single
        // character, later extended for two-character operators.
        ++m_pos;
        m_token.text = QString(c);
        switch (c.unicode()) {
        case '(':
            m_token.kind = Token::Kind::LParen;
            return;
        case ')':
            m_token.kind = Token::Kind::RParen;
            return;
        case ',':
            m_token.kind = Token::Kind::Comma;
            return;
        case '.':
            m_token.kind = Token::Kind::Dot;
            return;
        case '+':
        case '-':
        case '*':
        case '/':
        case '&':
        case '=':
            m_token.kind = Token::Kind::Op;
            return;
        case '<':
        case '>':
            m_token.kind = Token::Kind::Op;
            // Only "<=", ">=" and "<>" combine. ">" followed by "<" stays two tokens.
            if (m_pos < m_text.size()
                && (m_text[m_pos] == QLatin1Char('=')
                    || (c == QLatin1Char('<') && m_text[m_pos] == QLatin1Char('>'))))
                m_token.text += m_text[m_pos++];
            return;
        default:
            fail(QStringLiteral("carattere inatteso \"%1\" nell'espressione \"%2\"").arg(c).arg(m_text));
        }
    }

    bool isOp(const char* op) const
    {
        return m_token.kind == Token::Kind::Op && m_token.text == QLatin1String(op);
    }
    // Keywords are matched without case, so "AND" and "Or" work, and a bare name spelled like a
    // keyword is never read as a name.
    bool isWord(const char* word) const
    {
        return m_token.kind == Token::Kind::Name
            && m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // args[0] is the left operand and args[1] the right one.
    static std::unique_ptr<ExprNode> binary(
        const QString& op, std::unique_ptr<ExprNode> a, std::unique_ptr<ExprNode> b)
    {
        auto node = std::make_unique<ExprNode>();
        node->kind = ExprNode::Kind::Binary;
        node->op = op;
        node->args.push_back(std::move(a));
        node->args.push_back(std::move(b));
        return node;
    }

    // The loop builds left-associative trees: "a or b or c" becomes ((a or b) or c).
    std::unique_ptr<ExprNode> parseOr()
    {
        auto left = parseAnd();
        while (isWord("or")) {
            advance();
            left = binary(QStringLiteral("or"), std::move(left), parseAnd());
        }
        return left;
    }

    std::unique_ptr<ExprNode> parseAnd()
    {
        auto left = parseNot();
        while (isWord("and")) {
            advance();
            left = binary(QStringLiteral("and"), std::move(left), parseNot());
        }
        return left;
    }

    // "not" binds looser than comparisons: "not a = b" parses as not (a = b). Repeated "not" nests
    // through the recursion.
    std::unique_ptr<ExprNode> parseNot()
    {
        if (isWord("not")) {
            advance();
            auto node = std::make_unique<ExprNode>();
            node->kind = ExprNode::Kind::Unary;
            node->op = QStringLiteral("not");
            node->args.push_back(parseNot());
            return node;
        }
        return parseComparison();
    }

    // At most one comparison is taken. In "a < b < c" the second "<" is left over, and parseAll
    // reports it as unexpected text.
    std::unique_ptr<ExprNode> parseComparison()
    {
        auto left = parseAdditive();
        if (isOp("=") || isOp("<>") || isOp("<") || isOp(">") || isOp("<=") || isOp(">=")) {
            const QString op = m_token.text;
            advance();
            left = binary(op, std::move(left), parseAdditive());
        }
        return left;
    }

    // "&" shares the precedence of "+" and "-", so "a & b + c" parses as ((a & b) + c).
    std::unique_ptr<ExprNode> parseAdditive()
    {
        auto left = parseTerm();
        while (isOp("+") || isOp("-") || isOp("&")) {
            const QString op = m_token.text;
            advance();
            left = binary(op, std::move(left), parseTerm());
        }
        return left;
    }

    std::unique_ptr<ExprNode> parseTerm()
    {
        auto left = parseUnary();
        while (isOp("*") || isOp("/")) {
            const QString op = m_token.text;
            advance();
            left = binary(op, std::move(left), parseUnary());
        }
        return left;
    }

    // Unary minus binds tighter than "*" and "/": "-a * b" is (-a) * b, and "--2" nests two
    // minuses.
    std::unique_ptr<ExprNode> parseUnary()
    {
        if (isOp("-")) {
            advance();
            auto node = std::make_unique<ExprNode>();
            node->kind = ExprNode::Kind::Unary;
            node->op = QStringLiteral("-");
            node->args.push_back(parseUnary());
            return node;
        }
        return parsePrimary();
    }

    // Literals, parenthesised expressions and names end here. A name becomes a function call, a
    // dataset field, a print-context variable, a special value or true/false, depending on what
    // follows it and how it is spelled.
    std::unique_ptr<ExprNode> parsePrimary()
    {
        auto node = std::make_unique<ExprNode>();
        switch (m_token.kind) {
        case Token::Kind::Number:
            node->literal = Value::ofNumber(m_token.number);
            advance();
            return node;
        case Token::Kind::String:
            node->literal = Value::ofText(m_token.text);
            advance();
            return node;
        case Token::Kind::LParen: {
            advance();
            auto inner = parseOr();
            if (m_token.kind != Token::Kind::RParen)
                fail(QStringLiteral("manca \")\" nell'espressione \"%1\"").arg(m_text));
            advance();
            return inner;
        }
        case Token::Kind::Name:
            break;
        default:
            fail(QStringLiteral("manca un valore nell'espressione \"%1\"").arg(m_text));
        }
        const QString name = m_token.text;
        advance();
        if (m_token.kind == Token::Kind::LParen) {
            const QString upper = name.toUpper();
            if (!kFunctions.contains(upper))
                fail(QStringLiteral("funzione sconosciuta \"%1\"").arg(name));
            advance();
            node->kind = ExprNode::Kind::Call;
            node->name = upper;
            // An empty argument list parses, so "COUNT()" reaches the count check below with no
            // arguments.
            if (m_token.kind != Token::Kind::RParen) {
                for (;;) {
                    node->args.push_back(parseOr());
                    if (m_token.kind != Token::Kind::Comma)
                        break;
                    advance();
                }
            }
            if (m_token.kind != Token::Kind::RParen)
                fail(QStringLiteral("manca \")\" dopo gli argomenti di %1").arg(upper));
            advance();
            // COUNT takes no arguments, IIF takes three and every other function one. For example,
            // "SUM(A.x, A.y)" fails with "SUM vuole 1 argomenti, non 2".
            const size_t wanted = upper == QLatin1String("COUNT") ? 0 : upper == QLatin1String("IIF") ? 3 : 1;
            if (node->args.size() != wanted)
                fail(QStringLiteral("%1 vuole %2 argomenti, non %3")
                         .arg(upper)
                         .arg(wanted)
                         .arg(node->args.size()));
            return node;
        }
        if (m_token.kind == Token::Kind::Dot) {
            advance();
            QString member;
            // A quoted member name allows spaces or symbols, as in Vendite."Importo netto".
            if (m_token.kind == Token::Kind::Name || m_token.kind == Token::Kind::String)
                member = m_token.text;
            else
                fail(QStringLiteral("manca il nome del campo dopo \"%1.\"").arg(name));
            advance();
            // Only the exact, case-sensitive prefix ContestoStampa makes a variable. Any other
            // prefix is kept as a dataset name, and whether that data set exists is not checked
            // while parsing.
            if (name == QLatin1String("ContestoStampa")) {
                node->kind = ExprNode::Kind::Variable;
                node->name = member;
            } else {
                node->kind = ExprNode::Kind::Field;
                node->name = name;
                node->field = member;
            }
            return node;
        }
        // Specials are checked before true/false and need their exact case.
        if (kSpecials.contains(name)) {
            node->kind = ExprNode::Kind::Special;
            node->name = name;
            return node;
        }
        // true and false are read without case and become the numbers 1 and 0.
        if (name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            node->literal
                = Value::ofNumber(name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0);
            return node;
        }
        fail(QStringLiteral("nome sconosciuto \"%1\" (si scrive Dataset.Campo o ContestoStampa.Nome)")
                 .arg(name));
    }

    QString m_text;
    QString m_file;
    int m_line;
    qsizetype m_pos = 0;
    Token m_token;
};

}

std::unique_ptr<ExprNode> ParseExpression(const QString& text, const QString& file, int line)
{
    return Parser(text, file, line).parseAll();
}

// For example, "Totale: [Vendite.Importo] €" gives a literal "Totale: ", an expression piece with
// empty text, and a literal " €". Literals are only pushed when non-empty. Every "[" opens an
// expression, while a stray "]" outside brackets stays literal text.
std::vector<TextPiece> ParseTextTemplate(const QString& text, const QString& file, int line)
{
    std::vector<TextPiece> pieces;
    qsizetype pos = 0;
    QString literal;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        if (open < 0) {
            literal += text.mid(pos);
            break;
        }
        literal += text.mid(pos, open - pos);
        // Quoted names may hold "]", so the closing bracket is the first one outside quotes.
        qsizetype close = -1;
        QChar quote;
        for (qsizetype i = open + 1; i < text.size(); ++i) {
            const QChar c = text[i];
            // While inside quotes, only the matching quote matters, so "[" and "]" there are part
            // of the name.
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char(']')) {
                close = i;
                break;
            }
        }
        if (close < 0)
            throw ReportError(file, line, QStringLiteral("manca \"]\" nel testo \"%1\"").arg(text));
        if (!literal.isEmpty()) {
            pieces.push_back({ literal, nullptr });
            literal.clear();
        }
        // The bracket contents are parsed with the same file and line. "[]" therefore fails as an
        // empty expression.
        pieces.push_back({ QString(), ParseExpression(text.mid(open + 1, close - open - 1), file, line) });
        pos = close + 1;
    }
    if (!literal.isEmpty())
        pieces.push_back({ literal, nullptr });
    return pieces;
}

// Searches depth-first for a Special node named Pages anywhere in the tree, including inside
// function arguments. A caller can use this to tell which texts depend on the total page count,
// which is only known once preparation is complete.
bool UsesPageCount(const ExprNode& node)
{
    if (node.kind == ExprNode::Kind::Special && node.name == QLatin1String("Pages"))
        return true;
    for (const auto& arg : node.args)
        if (UsesPageCount(*arg))
            return true;
    return false;
}

}
