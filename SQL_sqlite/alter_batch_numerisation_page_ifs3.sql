ALTER TABLE Batch_numerisation_page ADD COLUMN ifs3 VARCHAR(10);
