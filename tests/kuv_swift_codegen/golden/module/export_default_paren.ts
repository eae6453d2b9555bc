export default (a);
