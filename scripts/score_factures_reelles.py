#!/usr/bin/env python3
"""Scores what the analysis read on a set of real invoices against their truth.

Usage: score_factures_reelles.py TRUTH.csv DOSSIER.db [DUMP.txt]

TRUTH.csv: file;siren;number;date(YYYYMMDD);ht;tva;ttc;type  (380 invoice, 381 credit note;
amounts positive; an empty SIREN: the first page prints none).
Without DUMP.txt the fields are those the unattended task stored in the dossier's first page
row of each file; with it, those talvane_extraction_dump printed for the pages of the dossier
(batch;page;siret;number;date;ht;tva;ttc;credit), so that rules can be scored again on the
stored characters without recognising the pages again.

A field is scored on page 1 of each file:
- SIREN: the first 9 digits of the stored identifier are the seller's SIREN (not scored when
  the page prints none);
- number: the digits of the stored number are the digits of the true one, and it is not empty;
- date: the stored date is the true one;
- HT, TVA, TTC: the stored amount equals the true one to the cent (a zero truth also accepts
  an empty value);
- type: a credit note has option1 "AV" or a negative TTC, an invoice neither.
"""
import csv
import os
import re
import sqlite3
import sys

CHAMPS = ["siren", "numero", "date", "ht", "tva", "ttc", "type"]


def chiffres(t):
    return re.sub(r"\D", "", t or "")


def date_iso(t):
    """YYYYMMDD from the date forms the program stores or prints."""
    t = (t or "").strip()
    m = re.match(r"^(\d{4})-(\d{2})-(\d{2})", t)
    if m:
        return m.group(1) + m.group(2) + m.group(3)
    m = re.match(r"^(\d{2})/(\d{2})/(\d{4})", t)
    if m:
        return m.group(3) + m.group(2) + m.group(1)
    m = re.match(r"^(\d{8})$", t)
    if m:
        return t
    return t


def cents(v):
    if v is None:
        return None
    t = str(v).strip().replace(",", ".")
    if t == "":
        return None
    try:
        return round(float(t) * 100)
    except ValueError:
        return None


def lit_verite(chemin):
    verite = {}
    with open(chemin, encoding="utf-8") as f:
        for ligne in f:
            ligne = ligne.rstrip("\r\n")
            if not ligne or ligne.startswith("#"):
                continue
            c = ligne.split(";")
            if len(c) < 8:
                continue
            verite[c[0]] = {
                "siren": c[1].strip(),
                "numero": c[2].strip(),
                "date": c[3].strip(),
                "ht": c[4].strip(),
                "tva": c[5].strip(),
                "ttc": c[6].strip(),
                "type": c[7].strip(),
            }
    return verite


def lit_dossier(base):
    """File name (without extension) -> stored fields of its first page, and batch id -> name."""
    db = sqlite3.connect("file:" + base + "?mode=ro", uri=True)
    noms = {}
    for ident, nom in db.execute("SELECT ID, Nom_fichier FROM Batch_numerisation"):
        noms[ident] = os.path.splitext(os.path.basename(nom or ""))[0]
    lus = {}
    for row in db.execute(
        "SELECT ID_BATCH, REF_fournisseur, REF_document, Date_document, Total_HT, Total_TVA, "
        "Total_TTC, option1 FROM Batch_numerisation_page WHERE Page_BATCH = 1"
    ):
        nom = noms.get(row[0])
        if nom is None:
            continue
        lus[nom] = {
            "siren": row[1] or "",
            "numero": row[2] or "",
            "date": date_iso(str(row[3] or "")),
            "ht": row[4],
            "tva": row[5],
            "ttc": row[6],
            "avoir": (row[7] or "").strip().upper() == "AV" or (cents(row[6]) or 0) < 0,
        }
    db.close()
    return noms, lus


def lit_dump(chemin, noms):
    lus = {}
    with open(chemin, encoding="utf-8", errors="replace") as f:
        for ligne in f:
            c = ligne.rstrip("\r\n").split(";")
            if len(c) != 9 or c[1] != "1" or not c[0].isdigit():
                continue
            nom = noms.get(int(c[0]))
            if nom is None:
                continue
            lus[nom] = {
                "siren": c[2],
                "numero": c[3],
                "date": date_iso(c[4]),
                "ht": c[5],
                "tva": c[6],
                "ttc": c[7],
                "avoir": c[8] == "1" or (cents(c[7]) or 0) < 0,
            }
    return lus


def montant_juste(vrai, lu):
    v = cents(vrai)
    l = cents(lu)
    if v is None:
        return True
    if v == 0:
        return l is None or l == 0
    return l is not None and abs(l) == abs(v)


def juge(v, l):
    """Field -> (scored, right, expected text, read text)."""
    r = {}
    if v["siren"]:
        lu = chiffres(l["siren"])[:9] if l else ""
        r["siren"] = (True, lu == v["siren"], v["siren"], l["siren"] if l else "")
    else:
        r["siren"] = (False, True, "", l["siren"] if l else "")
    lu = l["numero"] if l else ""
    # A page that prints no number is right when none is stored.
    if v["numero"].strip():
        juste = bool(lu.strip()) and chiffres(lu) == chiffres(v["numero"])
    else:
        juste = l is not None and not lu.strip()
    r["numero"] = (True, juste, v["numero"], lu)
    lu = l["date"] if l else ""
    r["date"] = (True, lu == v["date"], v["date"], lu)
    for k in ("ht", "tva", "ttc"):
        lu = l[k] if l else None
        r[k] = (True, l is not None and montant_juste(v[k], lu), v[k], "" if lu is None else str(lu))
    avoir = v["type"] == "381"
    lu_avoir = bool(l and l["avoir"])
    r["type"] = (True, l is not None and avoir == lu_avoir, "avoir" if avoir else "facture",
                 "avoir" if lu_avoir else ("facture" if l else ""))
    return r


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__)
        return 2
    verite = lit_verite(argv[1])
    noms, lus = lit_dossier(argv[2])
    if len(argv) == 4:
        lus = lit_dump(argv[3], noms)
    justes = {k: 0 for k in CHAMPS}
    comptes = {k: 0 for k in CHAMPS}
    total_justes = total = 0
    factures_justes = 0
    for nom in sorted(verite):
        v = verite[nom]
        l = lus.get(nom)
        r = juge(v, l)
        erreurs = []
        for k in CHAMPS:
            note, juste, attendu, lu = r[k]
            if not note:
                continue
            comptes[k] += 1
            total += 1
            if juste:
                justes[k] += 1
                total_justes += 1
            else:
                erreurs.append("%s attendu «%s» lu «%s»" % (k, attendu, lu))
        if l is None:
            print("%-40s NON IMPORTÉ" % nom)
        elif erreurs:
            print("%-40s %s" % (nom, " | ".join(erreurs)))
        else:
            factures_justes += 1
            print("%-40s juste" % nom)
    print()
    print("Par champ : " + ", ".join(
        "%s %d/%d" % (k, justes[k], comptes[k]) for k in CHAMPS))
    pct = 100.0 * total_justes / total if total else 0.0
    print("Factures réelles : %d/%d champs justes (%.1f %%), %d/%d factures sans correction"
          % (total_justes, total, pct, factures_justes, len(verite)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
