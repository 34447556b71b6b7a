#pragma once

#include <QDate>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace contivo::report {

/// An error in a report template: the file, the line and the problem. what() reads
/// "<file>, riga <line>: <problem>".
class ReportError : public std::runtime_error {
public:
    ReportError(const QString& file, int line, const QString& problem);
    QString file() const { return m_file; }
    int line() const { return m_line; }
    QString problem() const { return m_problem; }

private:
    QString m_file;
    int m_line;
    QString m_problem;
};

/// A value of an expression: empty, a number, a text or a date.
struct Value {
    enum class Type { Empty, Number, Text, Date };
    Type type = Type::Empty;
    double number = 0;
    QString text;
    QDate date;

    static Value ofNumber(double n)
    {
        Value v;
        v.type = Type::Number;
        v.number = n;
        return v;
    }
    static Value ofText(QString t)
    {
        Value v;
        v.type = Type::Text;
        v.text = std::move(t);
        return v;
    }
    static Value ofDate(QDate d)
    {
        Value v;
        v.type = Type::Date;
        v.date = d;
        return v;
    }
    /// The number held, a text read as a number, 0 otherwise.
    double toNumber() const;
    /// True for a non-zero number, a non-empty text, a valid date.
    bool truthy() const;
};

/// One node of a parsed expression. Names are resolved against the data sets when a report is
/// prepared (dataSet and column are filled in then).
struct ExprNode {
    enum class Kind { Literal, Variable, Field, Special, Unary, Binary, Call };
    Kind kind = Kind::Literal;
    Value literal;
    QString name; ///< variable name, data set name, function name or special name
    QString field; ///< field name of a Field node
    QString op; ///< operator of a Unary or Binary node
    std::vector<std::unique_ptr<ExprNode>> args;
    mutable int dataSet = -1;
    mutable int column = -1;
};

/// Parses one expression (the text between "[" and "]"):
///   literals 12.5, "text" or 'text'; names ContestoStampa.Var, DataSet.Field, DataSet."Field";
///   Page, Pages, Today, Now; operators + - * / & (joins texts), = <> < > <= >=, and, or, not;
///   functions SUM(x), COUNT(), MIN(x), MAX(x), ABS(x), IIF(c, a, b), UPPER(x).
/// Throws ReportError(file, line, problem) when the text is not a valid expression.
std::unique_ptr<ExprNode> ParseExpression(const QString& text, const QString& file, int line);

/// A text with expressions in brackets: literal pieces and expressions, in order.
struct TextPiece {
    QString literal;
    std::unique_ptr<ExprNode> expression; ///< null for a literal piece
};
std::vector<TextPiece> ParseTextTemplate(const QString& text, const QString& file, int line);

/// True when the expression uses the page count (so the text is finished once all pages are known).
bool UsesPageCount(const ExprNode& node);

}
