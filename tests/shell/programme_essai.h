// The program of one test function: a temporary folder holding the program's
// scripts and a working folder beside them, and the data module on it.
#pragma once

#include "Udatamodule1.h"
#include "Utools.h"
#include "mariadb_test.h"
#include "programme_test.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Makes the folder with the scripts and `sous_dossier` (its path into
// `chemin`), then the data module; false when the scripts could not be
// copied.
inline bool ouvre_programme(std::unique_ptr<QTemporaryDir>& tmp, std::unique_ptr<TDataModule1>& dm,
                            const QString& sous_dossier, QString& chemin)
{
    tmp = std::make_unique<QTemporaryDir>();
    const QString prog = tmp->filePath(QStringLiteral("programme"));
    if (!copie_scripts(prog, false))
        return false;
    chemin = tmp->filePath(sous_dossier);
    QDir().mkpath(chemin);
    dm = std::make_unique<TDataModule1>(prog);
    DataModule1 = dm.get();
    mode_consultation = false;
    return true;
}

// Closes the dossier, drops the data module, the folder and the server
// databases the test made.
inline void ferme_programme(std::unique_ptr<QTemporaryDir>& tmp, std::unique_ptr<TDataModule1>& dm, serveur_mariadb& serveur)
{
    dm->dossier_base_disconnect();
    DataModule1 = nullptr;
    dm.reset();
    tmp.reset();
    serveur.supprime_bases();
    mode_consultation = false;
}
