/*
 * Reads a file of fixed-size records and adds or relabels accounts in Plan_comptable2014. execute
 * opens the file, loads the chart into memcacheplan, then starts a transaction and hands the
 * records after record 0 to lit_enregistrement_plan, which filters them on account length and
 * first letter. What passes goes to script_compte_importe, which cleans account and label,
 * compares them with the cache and inserts, updates or skips. The steps raise errors and execute
 * catches them; an error or a cancel rolls the run back.
 */
#include "import_plan_pelvoro.h"

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "cp1252.h"
#include "dataset.h"
#include "formprogress.h"
#include "memtable.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>

#include <cmath>

namespace {

// A Pascal string of the record: a length byte at `position`, then the
// characters (at most `maximum`, never beyond the record).
QString chaine_pascal(const QByteArray& enreg, int position, int maximum)
{
    // The length byte itself must lie inside the record before it is read; a field starting beyond
    // the end counts as empty.
    if (position >= enreg.size())
        return QString();
    // Read as unsigned so that a length above 127 doesn't turn negative. With position 2 and
    // maximum 14, a length byte of 200 still gives at most the 14 characters at 3 to 16.
    int longueur = static_cast<unsigned char>(enreg.at(position));
    longueur = std::min({longueur, maximum, static_cast<int>(enreg.size()) - position - 1});
    return depuis_cp1252(enreg.mid(position + 1, longueur));
}

// The widths of the chart's columns written here.
constexpr int largeur_compte = 20;
constexpr int largeur_libelle = 50;

} // namespace

// Decodes a six-byte Pascal real: byte 0 is the exponent biased by 129, bytes 1 to 5 the mantissa,
// lowest byte first, with the sign in the top bit of byte 5. The caller must supply six readable
// bytes. Example: 84 00 00 00 00 20 (hex) gives a mantissa of 2^37, so (1 + 0.25) * 2^(132 - 129)
// = 10; with A0 as last byte it is -10.
double reel48(const char* octets)
{
    const auto* o = reinterpret_cast<const unsigned char*>(octets);
    // A zero exponent means the value 0 whatever the other bytes hold; the formula below, with its
    // implied leading 1, cannot produce 0.
    if (o[0] == 0)
        return 0.0;
    quint64 mantisse = 0;
    // Goes from the most significant byte down; masking the sign bit leaves 7 + 4 * 8 = 39 bits,
    // hence the division by 2^39.
    for (int i = 5; i >= 1; --i)
        mantisse = (mantisse << 8) | (i == 5 ? (o[i] & 0x7f) : o[i]);
    const double valeur = std::ldexp(1.0 + static_cast<double>(mantisse) / std::ldexp(1.0, 39), int(o[0]) - 129);
    return (o[5] & 0x80) ? -valeur : valeur;
}

// An empty type becomes "C"; up to 8 characters are kept, though the tests here look at the first
// one only.
import_plan_pelvoro::import_plan_pelvoro(const QString& xtype, bool xmouvemente)
    : xtype_(xtype.left(8).isEmpty() ? QStringLiteral("C") : xtype.left(8)), xmouvemente_(xmouvemente)
{
}

bool import_plan_pelvoro::type_admis(const QString& xtype)
{
    const QString kind = xtype.left(1).isEmpty() ? QStringLiteral("C") : xtype.left(1);
    return kind == QLatin1String("C") || kind == QLatin1String("F") || kind == QLatin1String("N")
           || kind == QLatin1String("S") || kind == QLatin1String("T");
}

void import_plan_pelvoro::charge_cache()
{
    memcacheplan.clear();
    Query q;
    q.setConnectionName(TDataModule1::UNconnection_dossier);
    q.setSql(QStringLiteral("select Compte, Libelle from Plan_comptable2014"));
    if (!q.open())
        throw erreur_donnees(q.lastError());
    for (; !q.eof(); q.next())
        memcacheplan.insert(q.fieldByName(QStringLiteral("Compte")).asString(),
                            q.fieldByName(QStringLiteral("Libelle")).asString());
    q.close();
}

// Lets the interface handle waiting events, which is how a click on the cancel button can reach
// the window during the loop, then shows the count. Without a window only the events are
// processed.
void import_plan_pelvoro::rafraichit(qint32 total)
{
    QCoreApplication::processEvents();
    if (progression_) {
        progression_->label2->setText(QString::number(lus) + QStringLiteral(" enregistrement(s) traités sur ")
                                      + QString::number(total));
        progression_->ProgressBar1->setValue(std::min(lus, progression_->ProgressBar1->maximum()));
    }
}

// Runs the whole import and leaves its outcome in the counters, annule and erreur. An error is
// logged and shown rather than thrown to the caller; a cancel returns without a closing message.
void import_plan_pelvoro::execute(const QString& fichier, const QString& titre, const QString& dossier_rapport)
{
    lus = importes = modifies = controles = 0;
    annule = false;
    erreur.clear();
    depuis_rafraichi_ = 0;

    // Without a QApplication there is no widget to create: the run goes on with no progress window
    // and cannot be cancelled.
    const bool interface = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    QPointer<TFormprogresswexo> fenetre;
    TFormprogresswexo* precedente = Formprogresswexo;
    if (interface) {
        fenetre = new TFormprogresswexo(nullptr);
        Formprogresswexo = fenetre;
        fenetre->setWindowModality(Qt::ApplicationModal);
        fenetre->setWindowTitle(titre);
        fenetre->label1->hide();
        fenetre->label3->hide();
        fenetre->label2->clear();
        fenetre->ProgressBar1->setMinimum(0);
        fenetre->annule->setVisible(true);
    }
    progression_ = fenetre;
    // Called on the cancel, error and success exits, before a closing message is shown, so that
    // the application-modal window is gone and the global pointer is back to its previous value.
    auto libere = [&] {
        progression_ = nullptr;
        if (fenetre) {
            delete fenetre.data();
            Formprogresswexo = precedente;
        }
    };

    bool ouvert = false;
    QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
    bool transaction = false;
    try {
        // With a type not admitted or no file name nothing is opened: the chart stays untouched
        // and the closing message reports zero accounts.
        if (type_admis(xtype_) && !fichier.isEmpty()) {
            repertoire_rapport_enreg(dossier_rapport);
            ouvre_fichier_enreg(fichier_, fichier, taille_enregistrement);
            ouvert = fichier_enreg_ouvert;
        }
        if (ouvert) {
            charge_cache();
            // A file cut short keeps the records it states: reading the
            // first missing one fails, and the run is undone.
            qint32 n = nombre_enreg(fichier_);
            if (fichier_.taille_fichier % fichier_.taille != 0)
                ++n;
            n = std::max(n, nombre_enreg_entete(fichier_));
            total_ = n;
            if (fenetre) {
                fenetre->ProgressBar1->setMaximum(std::max(1, n));
                fenetre->show();
            }
            if (!db.isOpen() || !db.transaction())
                throw erreur_donnees(QStringLiteral("Transaction impossible : ") + db.lastError().text());
            transaction = true;
            // Record 0 is counted in n but not imported: with n = 100, records 1 to 99 are read
            // and lus ends at 99.
            for (qint32 i = 1; i < n; ++i) {
                ++lus;
                ++depuis_rafraichi_;
                lit_enregistrement_plan(i);
                if (fenetre && fenetre->annulons) {
                    annule = true;
                    break;
                }
            }
            ferme_fichier_enreg(fichier_);
            ouvert = false;
            if (annule) {
                db.rollback();
                importes = modifies = controles = 0;
                libere();
                return;
            }
            // The transaction flag is still true if the commit fails, so the error path below
            // rolls back.
            if (!db.commit())
                throw erreur_donnees(db.lastError().text());
            transaction = false;
        }
    } catch (const std::exception& e) {
        erreur = QString::fromStdString(e.what());
    }
    if (!erreur.isEmpty()) {
        if (transaction)
            db.rollback();
        if (fichier_.handle >= 0)
            ferme_fichier_enreg(fichier_);
        // The counted rows have just been undone, so the counts go back to 0; lus keeps the number
        // of records reached.
        importes = modifies = controles = 0;
        libere();
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Import plan comptable Pelvoro ") + fichier + QStringLiteral(" : ")
                                       + erreur);
        affiche_message(erreur, true, 0);
        return;
    }
    libere();
    affiche_message(QStringLiteral("Importation plan comptable depuis Pelvoro2022\r") + QString::number(importes)
                        + QStringLiteral(" cpte(s) importé(s) ") + QStringLiteral("\r") + QString::number(modifies)
                        + QStringLiteral(" cpte(s) modifié(s)")
                        + (controles > 0 ? QStringLiteral("\r") + QString::number(controles)
                                               + QStringLiteral(" cpte(s) non importé(s) (caractère de contrôle dans le compte)")
                                         : QString()),
                    false, 0);
}

// Reads record i and passes it on if its trimmed account has exactly 10 characters and the wanted
// first letter. Type T takes C, F, N and S together but leaves out records with 'O' at byte 1054;
// the other types don't look at that byte.
void import_plan_pelvoro::lit_enregistrement_plan(qint32 i)
{
    lit_enreg(fichier_, i, tampon_);
    const QString compte = chaine_pascal(tampon_, 2, 14).trimmed();
    const QString premier = compte.left(1);
    bool passe = false;
    if (xtype_.left(1) == QLatin1String("T")) {
        const char drapeau = tampon_.size() > 1054 ? tampon_.at(1054) : '\0';
        passe = compte.size() == 10 && drapeau != 'O'
                && (premier == QLatin1String("C") || premier == QLatin1String("F") || premier == QLatin1String("N")
                    || premier == QLatin1String("S"));
    } else {
        passe = premier == xtype_.left(1) && compte.size() == 10;
    }
    if (passe)
        script_compte_importe(tampon_);
    // The refresh comes at every 151st record, so a cancel may be noticed only after that many
    // more records.
    if (depuis_rafraichi_ > 150) {
        depuis_rafraichi_ = 0;
        rafraichit(total_);
    }
}

void import_plan_pelvoro::script_compte_importe(const QByteArray& enreg)
{
    if (xmouvemente_) {
        double somme = 0;
        // Four six-byte reals, at 1030, 1036, 1042 and 1048, so the record must hold at least 1054
        // bytes. Absolute values keep opposite amounts from cancelling: 100 and -100 add up to
        // 200, and the account counts as having movements.
        for (int position = 1030; position <= 1048; position += 6)
            somme += std::fabs(reel48(enreg.constData() + position));
        if (arrondi2(somme) == 0)
            return;
    }
    QString compte = sans_accents_etendu(chaine_pascal(enreg, 2, 14).trimmed(), true).left(80);
    // The N prefix is not part of the stored account: "N512000000" goes on as "512000000", while C
    // and F keep their letter. The S test comes after this removal, so accounts beginning with "S"
    // or "NS" are both dropped, without being counted.
    if (compte.startsWith(QLatin1Char('N')))
        compte.remove(0, 1);
    if (compte.startsWith(QLatin1Char('S')))
        return;
    compte = normalise_compte(compte);
    if (compte.isEmpty())
        return;  // no account the chart can hold
    if (contient_caractere_controle(compte)) {
        ++controles;  // never stored; counted in the closing message
        return;
    }
    // Control characters reject an account but only become blanks in a label. The cut to 50 comes
    // last, so the text compared and the text written are the same.
    const QString libelle =
        sans_accents_etendu(controles_en_blancs(chaine_pascal(enreg, 17, 255)), true).left(largeur_libelle);

    Query* sql = DataModule1->UniSQL1;
    const auto trouve = memcacheplan.constFind(compte);
    if (trouve != memcacheplan.cend()) {
        // The chart's label gets the same accent treatment before the comparison, so a difference
        // in accents alone causes no update.
        if (libelle == sans_accents_etendu(trouve.value(), true))
            return;
        // The cache keeps the label the chart had when it was read (or the
        // run inserted): a later record of the account compares with it.
        ++modifies;
        sql->setSql(QStringLiteral("update Plan_comptable2014 set Libelle=:Libelle where compte=:compte"));
    } else {
        // Cached at once so that a second record of the same account in the file leads to an
        // update or a skip, not a second insert. If the insert fails, the exception ends the run,
        // and the next run reloads the cache.
        memcacheplan.insert(compte, libelle);
        ++importes;
        sql->setSql(QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle) values (:compte, :Libelle)"));
    }
    // Both statements use the same two parameter names, so one binding serves the insert and the
    // update.
    sql->setParam(QStringLiteral("compte"), compte.left(largeur_compte));
    sql->setParam(QStringLiteral("Libelle"), libelle);
    if (!sql->exec())
        throw erreur_donnees(sql->lastError());
}
