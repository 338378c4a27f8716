ALTER TABLE Batch_numerisation_page ADD COLUMN autorise_gestion CHAR(1);
