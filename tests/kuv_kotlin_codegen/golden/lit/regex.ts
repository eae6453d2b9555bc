/ab+c/gi;
/x/g;
/x/ims;
/x/iu;
/x/u;
/\d+\$/;
/"q"/;
