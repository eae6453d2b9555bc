debugger;
;
