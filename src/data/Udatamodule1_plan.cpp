// Chart-of-accounts services: the default chart of a new dossier, and the
// checks that turn a typed account or short code into an account of the
// chart.
#include "Udatamodule1.h"

#include "UOKmessage.h"
#include "Uokoption.h"
#include "Utools.h"
#include "dataset.h"
#include "memtable.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr int largeur_libelle = 50;  // Libelle of Plan_comptable2014

const QString question_plan = QStringLiteral("INITIALISATION DOSSIER") + QStringLiteral("\r\r")
                              + QStringLiteral("Voulez vous charger un plan cptable gal par défaut");

QString erreur_texte(const QSqlError& e)
{
    const QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("erreur inconnue") : t;
}

// Upper case for the ASCII letters only.
QString majuscules_ascii(const QString& s)
{
    QString r = s;
    for (QChar& c : r) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return r;
}

// A text that stands for an account number: a general account (a digit
// first) or a customer, supplier or other auxiliary account (C, F, S).
bool forme_de_compte(const QString& texte)
{
    if (texte.isEmpty())
        return false;
    const QChar c = texte.at(0);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('C') || c == QLatin1Char('F')
           || c == QLatin1Char('S');
}

// "401*" or "6071/" typed in an account field: the final marks are dropped,
// leaving the account part that is then completed to 10 characters.
QString sans_marques_finales(const QString& texte)
{
    if (texte.size() < 2)
        return texte;
    QString r = texte;
    while (!r.isEmpty() && (r.endsWith(QLatin1Char('*')) || r.endsWith(QLatin1Char('/'))))
        r.chop(1);
    return r;
}

QString complete_a_dix(const QString& compte)
{
    return (compte + QStringLiteral("0000000000")).left(10);
}

// The chart question; nobody answers in an unattended run, where it takes its
// default, "Oui".
bool veut_plan_defaut()
{
    return question_oui_non(question_plan, true);
}

} // namespace

TDataModule1::erreur_compte::erreur_compte() : std::runtime_error(" Compte inexistant ") {}

void TDataModule1::chargeplan()
{
    const QString fichier = chemin_sql + QStringLiteral("plan comptable.csv");
    if (!QFileInfo::exists(fichier))
        return;
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly))
        throw erreur_donnees(QStringLiteral("Lecture impossible : ") + fichier);
    QString texte = QString::fromUtf8(f.readAll());
    f.close();
    if (texte.startsWith(QChar(0xFEFF)))
        texte.remove(0, 1);
    QStringList lignes = texte.split(QLatin1Char('\n'));
    for (QString& l : lignes) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    // The line end of the last line opens no further line.
    if (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();

    if (lignes.size() <= 1) {
        repare_comptes_courts();
        return;
    }

    UniTable_plan->close();
    if (!UniTable_plan->open())
        throw erreur_donnees(UniTable_plan->lastError());
    // A chart that already holds accounts is left as it is.
    if (UniTable_plan->isEmpty()) {
        if (veut_plan_defaut()) {
            charge_plan_defaut(lignes);
        } else {
            Table& plan = *UniTable_plan;
            if (!plan.append())
                throw erreur_donnees(plan.lastError());
            plan.fieldByName(QStringLiteral("Compte")).set(QStringLiteral("1010000000"));
            plan.fieldByName(QStringLiteral("Libelle")).set(QStringLiteral("Capital"));
            if (!plan.post()) {
                const QString erreur = plan.lastError();
                plan.cancel();
                throw erreur_donnees(erreur);
            }
        }
    }
    UniTable_plan->close();
}

// A default chart file without accounts: the accounts of 9 characters of the
// chart become 10-character accounts by a final "0". An account whose
// 10-character form is already in the chart is left as it is.
void TDataModule1::repare_comptes_courts()
{
    QSqlDatabase db = QSqlDatabase::database(UNconnection_dossier, false);
    QSet<QString> tous;
    QStringList courts;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select Compte from Plan_comptable2014")))
            throw erreur_donnees(erreur_texte(q.lastError()));
        while (q.next()) {
            const QString compte = q.value(0).toString();
            tous.insert(compte);
            if (compte.size() == 9)
                courts << compte;
        }
    }
    if (courts.isEmpty())
        return;

    const bool transaction = db.transaction();
    QSqlQuery maj(db);
    if (!maj.prepare(QStringLiteral("update Plan_comptable2014 set Compte = ? where Compte = ?"))) {
        if (transaction)
            db.rollback();
        throw erreur_donnees(erreur_texte(maj.lastError()));
    }
    for (const QString& compte : std::as_const(courts)) {
        const QString long_ = compte + QLatin1Char('0');
        if (tous.contains(long_))
            continue;
        maj.addBindValue(long_);
        maj.addBindValue(compte);
        if (!maj.exec()) {
            const QString erreur = erreur_texte(maj.lastError());
            if (transaction)
                db.rollback();
            throw erreur_donnees(erreur);
        }
        tous.insert(long_);
    }
    if (transaction && !db.commit()) {
        const QString erreur = erreur_texte(db.lastError());
        db.rollback();
        throw erreur_donnees(erreur);
    }
}

// Seeds the empty chart from the lines of the default chart file (the first
// line is its header): characters 2 to 10 are the account, 12 onwards the
// label. An account repeated in the file is taken once. The inserts run in one
// transaction; when one fails nothing is kept, and the failure is told to the
// user and written to the error log.
void TDataModule1::charge_plan_defaut(const QStringList& lignes)
{
    MemTable& vus = *memtableplan;
    vus.close();
    if (!vus.emptyTable() || !vus.open())
        throw erreur_donnees(vus.lastError());

    // The accounts taken so far are in memtableplan; a set of their codes
    // answers "already taken?" without walking the table for every line.
    QVector<QPair<QString, QString>> comptes;
    QSet<QString> pris;
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const QString& ligne = lignes.at(i);
        const QString compte = normalise_compte(ligne.mid(1, 9));
        if (compte.isEmpty())
            continue;  // a blank line, or no account on it
        const QString libelle = ligne.mid(11).left(largeur_libelle);
        if (pris.contains(compte))
            continue;
        pris.insert(compte);
        if (!vus.append())
            throw erreur_donnees(vus.lastError());
        vus.fieldByName(QStringLiteral("Compte")).set(compte);
        vus.fieldByName(QStringLiteral("Libelle")).set(libelle);
        if (!vus.post()) {
            const QString erreur = vus.lastError();
            vus.cancel();
            vus.close();
            throw erreur_donnees(erreur);
        }
        comptes.append({compte, libelle});
    }
    vus.close();

    QSqlDatabase db = QSqlDatabase::database(UNconnection_dossier, false);
    QString erreur;
    if (!db.transaction()) {
        erreur = erreur_texte(db.lastError());
    } else {
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("insert into Plan_comptable2014 (Compte,Libelle) values (:Compte,:Libelle)")))
            erreur = erreur_texte(q.lastError());
        for (qsizetype i = 0; erreur.isEmpty() && i < comptes.size(); ++i) {
            q.bindValue(QStringLiteral(":Compte"), comptes.at(i).first);
            q.bindValue(QStringLiteral(":Libelle"), comptes.at(i).second);
            if (!q.exec())
                erreur = erreur_texte(q.lastError());
        }
        q.finish();
        if (erreur.isEmpty() && !db.commit())
            erreur = erreur_texte(db.lastError());
        if (!erreur.isEmpty())
            db.rollback();
    }
    if (!erreur.isEmpty()) {
        ecriteverreur(QStringLiteral("Chargement du plan comptable par défaut impossible : ") + erreur);
        affiche_message(QStringLiteral("Chargement du plan comptable par défaut impossible."), true, 0);
    }
}

bool TDataModule1::existecpte(const QString& xcompte)
{
    const QString t = xcompte.trimmed();
    if (t.isEmpty())
        return false;
    return !charge_compte(t).isEmpty();
}

QString TDataModule1::charge_compte(const QString& xcompte)
{
    const QString compte = normalise_compte(xcompte);
    if (compte.isEmpty())
        return QString();
    Query& q = *UniQuerycompte;
    q.close();
    q.setParam(QStringLiteral("compte"), compte);
    if (!q.open())
        return QString();
    QString resultat;
    if (!q.isEmpty()) {
        resultat = q.fieldByName(QStringLiteral("libelle")).asString().trimmed();
        if (resultat.isEmpty())
            resultat = q.fieldByName(QStringLiteral("compte")).asString();
    }
    q.close();
    return resultat;
}

QString TDataModule1::charge_accelerateur(const QString& xaccelerateur)
{
    const QString code = xaccelerateur.left(6).trimmed();
    if (code.isEmpty())
        return QString();
    Query& q = *UniQueryAccelerateur;
    q.close();
    q.setParam(QStringLiteral("Accelerateur"), code);
    if (!q.open())
        return QString();
    QString resultat;
    if (!q.isEmpty()) {
        const QString compte = q.fieldByName(QStringLiteral("compte")).asString();
        QString forme = normalise_compte(compte);
        if (forme.isEmpty())
            forme = compte;
        forme = complete_a_dix(forme);
        const QString libelle = q.fieldByName(QStringLiteral("libelle")).asString().trimmed();
        resultat = forme + QLatin1Char(' ') + (libelle.isEmpty() ? forme : libelle);
    }
    q.close();
    return resultat;
}

QString TDataModule1::controle_compte(const QString& xcompte)
{
    const QString texte = majuscules_ascii(xcompte.trimmed());
    if (texte.isEmpty())
        return QString();
    if (forme_de_compte(texte)) {
        const QString compte = complete_a_dix(sans_marques_finales(texte));
        const QString libelle = charge_compte(compte);
        if (!libelle.isEmpty()) {
            affiche_message(compte + QStringLiteral("\r") + libelle, false, 1200);
            return compte;
        }
    }
    const QString trouve = charge_accelerateur(texte);
    if (trouve.isEmpty())
        throw erreur_compte();
    affiche_message(trouve.mid(11), false, 1200);
    return trouve.left(10);
}

QString TDataModule1::controle_compte_silent(const QString& xcompte)
{
    const QString texte = majuscules_ascii(xcompte.trimmed());
    if (texte.isEmpty())
        return QString();
    if (forme_de_compte(texte)) {
        const QString compte = normalise_compte(sans_marques_finales(texte));
        if (compte.isEmpty() || charge_compte(compte).isEmpty())
            return QString();
        return compte;
    }
    return charge_accelerateur(texte).left(10);
}
