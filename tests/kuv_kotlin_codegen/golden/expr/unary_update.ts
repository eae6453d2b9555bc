typeof x;
!x;
- -x;
-x;
+ +x;
void 0;
delete a.b;
a++;
--a;
