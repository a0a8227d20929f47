#pragma once

#include <QList>
#include <QString>

namespace jnh::store {

// A book table's filter as a structured value. Equal filters have equal texts; comparing the
// structure rather than the text keeps a search text that happens to spell a clause from passing for it.
class Filter {
public:
    enum class Op {
        Equals,    // column='value'
        NotEquals, // column<>'value'
        Contains,  // column like %value%
        IsTrue,    // column=true
        // column like %value%, or Han characters of the column spelled by the value's Latin letters
        // (written as Contains: the file's filter text knows no other)
        ContainsOrSpelled,
    };
    struct Clause {
        QString column;
        Op op = Op::Equals;
        QString value;
        bool operator==(const Clause&) const = default;
    };
    enum class Join { And, Or };

    // One term of a search over several columns: "contains", "equals", or "contains" that may also
    // be spelled (the name or title column).
    struct Term {
        QString column;
        bool equals = false;
        bool spelled = false;
    };

    Filter() = default;
    Filter(QList<Clause> clauses, Join join) : clauses_(std::move(clauses)), join_(join) {}

    static Filter group(int groupKey); // 分组='G'
    static Filter columnInGroup(int groupKey, const QString& column, const QString& text,
                                bool spelled = false);                                      // 分组='G' and F like %T%
    static Filter flagSet();                                                                // 筛选=true
    static Filter column(const QString& column, const QString& text, bool spelled = false); // F like %T%
    static Filter anyTerm(const QList<Term>& terms, const QString& text);                   // t1 or t2 or ...
    static Filter notEqual(const QString& column, const QString& value);                    // F<>'V'

    bool isEmpty() const { return clauses_.isEmpty(); }
    const QList<Clause>& clauses() const { return clauses_; }
    Join join() const { return join_; }

    // The filter as the program writes it, character for character.
    QString text() const;

    bool operator==(const Filter& other) const
    {
        return clauses_ == other.clauses_ && (clauses_.size() < 2 || join_ == other.join_);
    }

private:
    QList<Clause> clauses_;
    Join join_ = Join::And;
};

} // namespace jnh::store
