/*
 * Holds the licence and credits text for the program and the libraries and fonts it uses. A single
 * function returns it as one static string.
 */
#include "ui/AcknowledgementsText.h"

namespace ambrel
{

// The returned pointer is a string literal with static storage, so it stays valid for the whole
// run and must not be freed or written to. The ACK delimiter lets quotes, parentheses and
// backslashes stand unescaped; the text ends only at the closing )ACK" sequence, which must
// therefore never appear inside it. The text starts right after the opening parenthesis, with no
// leading newline, and ends with a newline. Each section is headed by a title between lines of
// dashes. Line breaks inside the literal are kept, so the hard-wrapped font licence shows its own
// breaks, while the other paragraphs are single long lines left to the display to wrap.
const char* getAcknowledgementsText()
{
    // One raw string, so the notices keep their exact wording.
    return R"ACK(This software includes the following open source libraries and fonts.

Parlune itself is free software: you can redistribute it and/or modify it under the terms of the GNU General Public License as published by the Free Software Foundation, either version 3 of the License, or (at your option) any later version. It is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See https://www.gnu.org/licenses/gpl-3.0.html for the licence text.

----------------------------------------------------------------
JUCE 7 (GNU General Public License, version 3)
----------------------------------------------------------------
Copyright (c) 2022 - Raw Material Software Limited

The application framework is used under the terms of the GNU General Public License version 3 (https://www.gnu.org/licenses/gpl-3.0.html).

----------------------------------------------------------------
picojson (BSD 2-Clause License)
----------------------------------------------------------------
Copyright 2009-2010 Cybozu Labs, Inc.
Copyright 2011-2014 Kazuho Oku
All rights reserved.

Redistribution and use in source and binary forms, with or without modification, are permitted provided that the following conditions are met:

1. Redistributions of source code must retain the above copyright notice, this list of conditions and the following disclaimer.

2. Redistributions in binary form must reproduce the above copyright notice, this list of conditions and the following disclaimer in the documentation and/or other materials provided with the distribution.

THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS" AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.

----------------------------------------------------------------
libmurmurhash (public domain)
----------------------------------------------------------------
libmurmurhash, and the MurmurHash3 and PMurHash code it contains, have been placed in the public domain by their authors.

----------------------------------------------------------------
System libraries
----------------------------------------------------------------
The framework uses these libraries of the operating system, each under its own licence (on Debian, see /usr/share/doc/<package>/copyright): libcurl, FreeType, Fontconfig, libpng, libjpeg, zlib, FLAC, Ogg Vorbis and ALSA.

----------------------------------------------------------------
Fonts (SIL Open Font License 1.1, IPA Font License 1.0, Bitstream Vera License)
----------------------------------------------------------------
Text is drawn with fonts installed on the system: Noto Sans CJK JP or IPAGothic for the interface, and DejaVu Sans where the framework chooses its own default.

IPAGothic: Copyright 2020-2021 Japanese Character Information Technology Promotion Council (CITPC). Used under the IPA Font License Agreement v1.0 (on Debian, see /usr/share/doc/fonts-ipafont-gothic/copyright).

DejaVu Sans: Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. Bitstream Vera is a trademark of Bitstream, Inc. DejaVu changes are in the public domain. Used under the Bitstream Vera font licence (on Debian, see /usr/share/doc/fonts-dejavu-core/copyright).

Noto Sans CJK JP: Copyright 2014-2021 Adobe (http://www.adobe.com/). Noto is a trademark of Google Inc. Used under the SIL Open Font License, Version 1.1:

-----------------------------------------------------------
SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007
-----------------------------------------------------------

PREAMBLE

The goals of the Open Font License (OFL) are to stimulate worldwide
development of collaborative font projects, to support the font
creation efforts of academic and linguistic communities, and to provide
a free and open framework in which fonts may be shared and improved in
partnership with others.

The OFL allows the licensed fonts to be used, studied, modified and
redistributed freely as long as they are not sold by themselves. The
fonts, including any derivative works, can be bundled, embedded,
redistributed and/or sold with any software provided that any reserved
names are not used by derivative works. The fonts and derivatives,
however, cannot be released under any other type of license. The
requirement for fonts to remain under this license does not apply to
any document created using the fonts or their derivatives.

DEFINITIONS

"Font Software" refers to the set of files released by the Copyright
Holder(s) under this license and clearly marked as such. This may
include source files, build scripts and documentation.

"Reserved Font Name" refers to any names specified as such after the
copyright statement(s).

"Original Version" refers to the collection of Font Software components
as distributed by the Copyright Holder(s).

"Modified Version" refers to any derivative made by adding to,
deleting, or substituting -- in part or in whole -- any of the
components of the Original Version, by changing formats or by porting
the Font Software to a new environment.

"Author" refers to any designer, engineer, programmer, technical writer
or other person who contributed to the Font Software.

PERMISSION & CONDITIONS

Permission is hereby granted, free of charge, to any person obtaining a
copy of the Font Software, to use, study, copy, merge, embed, modify,
redistribute, and sell modified and unmodified copies of the Font
Software, subject to the following conditions:

1) Neither the Font Software nor any of its individual components, in
Original or Modified Versions, may be sold by itself.

2) Original or Modified Versions of the Font Software may be bundled,
redistributed and/or sold with any software, provided that each copy
contains the above copyright notice and this license. These can be
included either as stand-alone text files, human-readable headers or
in the appropriate machine-readable metadata fields within text or
binary files as long as those fields can be easily viewed by the user.

3) No Modified Version of the Font Software may use the Reserved Font
Name(s) unless explicit written permission is granted by the
corresponding Copyright Holder. This restriction only applies to the
primary font name as presented to the users.

4) The name(s) of the Copyright Holder(s) or the Author(s) of the Font
Software shall not be used to promote, endorse or advertise any
Modified Version, except to acknowledge the contribution(s) of the
Copyright Holder(s) and the Author(s) or with their explicit written
permission.

5) The Font Software, modified or unmodified, in part or in whole, must
be distributed entirely under this license, and must not be distributed
under any other license. The requirement for fonts to remain under this
license does not apply to any document created using the Font Software.

TERMINATION

This license becomes null and void if any of the above conditions are
not met.

DISCLAIMER

THE FONT SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND,
EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO ANY WARRANTIES OF
MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT
OF COPYRIGHT, PATENT, TRADEMARK, OR OTHER RIGHT. IN NO EVENT SHALL THE
COPYRIGHT HOLDER BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY,
INCLUDING ANY GENERAL, SPECIAL, INDIRECT, INCIDENTAL, OR CONSEQUENTIAL
DAMAGES, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING
FROM, OUT OF THE USE OR INABILITY TO USE THE FONT SOFTWARE OR FROM
OTHER DEALINGS IN THE FONT SOFTWARE.
)ACK";
}

} // namespace ambrel
