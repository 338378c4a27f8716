// A transaction on the dossier connection that can sit inside another: the
// outermost is a real transaction, an inner one a savepoint of it, so that a
// page's writes are one all-or-nothing unit while each of its steps keeps
// its own all-or-nothing part.
#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

class transaction_dossier
{
public:
    explicit transaction_dossier(const QString& connexion)
        : db_(QSqlDatabase::database(connexion, false)), connexion_(connexion)
    {
        if (!db_.isValid() || !db_.isOpen())
            return;
        int& n = profondeur()[connexion_];
        if (n == 0) {
            ouverte_ = db_.transaction();
            if (!ouverte_)
                erreur_ = db_.lastError().text();
        } else {
            point_ = QStringLiteral("talvane_%1").arg(n);
            QSqlQuery q(db_);
            ouverte_ = q.exec(QStringLiteral("SAVEPOINT ") + point_);
            if (!ouverte_)
                erreur_ = q.lastError().text();
        }
        if (ouverte_)
            ++n;
    }
    ~transaction_dossier()
    {
        if (ouverte_)
            annule();
    }
    transaction_dossier(const transaction_dossier&) = delete;
    transaction_dossier& operator=(const transaction_dossier&) = delete;

    bool ouverte() const { return ouverte_; }
    QString erreur() const { return erreur_; }

    // Commits (or releases the savepoint); false with erreur() when refused,
    // the writes then undone.
    bool valide()
    {
        if (!ouverte_)
            return false;
        bool ok;
        if (point_.isEmpty()) {
            ok = db_.commit();
            if (!ok) {
                erreur_ = db_.lastError().text();
                db_.rollback();
            }
        } else {
            QSqlQuery q(db_);
            ok = q.exec(QStringLiteral("RELEASE SAVEPOINT ") + point_);
            if (!ok)
                erreur_ = q.lastError().text();
        }
        ferme();
        return ok;
    }

    void annule()
    {
        if (!ouverte_)
            return;
        if (point_.isEmpty()) {
            db_.rollback();
        } else {
            QSqlQuery q(db_);
            q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + point_);
            q.exec(QStringLiteral("RELEASE SAVEPOINT ") + point_);
        }
        ferme();
    }

private:
    void ferme()
    {
        ouverte_ = false;
        int& n = profondeur()[connexion_];
        if (n > 0)
            --n;
    }
    static QHash<QString, int>& profondeur()
    {
        thread_local QHash<QString, int> p;
        return p;
    }

    QSqlDatabase db_;
    QString connexion_;
    QString point_;
    QString erreur_;
    bool ouverte_ = false;
};
