export default interface I {}
