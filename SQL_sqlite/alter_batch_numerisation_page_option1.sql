ALTER TABLE Batch_numerisation_page ADD COLUMN option1 VARCHAR(20);
