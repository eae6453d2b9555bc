import Foundation from "Foundation";
import { a, b as c } from "Foundation";
import * as ns from "Foundation";
import "Foundation";
import UIKit from "./relative/UIKit";
