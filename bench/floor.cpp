// SPDX-License-Identifier: ISC
// The least a static program can cost: start-up and exit, nothing else.
int main()
{
	return 0;
}
