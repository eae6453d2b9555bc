a.`object`;
a.`fun`(b);
a.`when`.`is`;
