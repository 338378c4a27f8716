ALTER TABLE Batch_numerisation_page ADD COLUMN autorise_compta CHAR(1) DEFAULT 'O';
