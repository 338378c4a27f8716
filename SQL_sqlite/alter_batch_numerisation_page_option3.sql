ALTER TABLE Batch_numerisation_page ADD COLUMN option3 VARCHAR(20);
